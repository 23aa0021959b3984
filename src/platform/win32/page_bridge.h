#pragma once

// The page bridge on WebView2: window.quillory.invoke(name, args) in the top-level document, and the
// native end of its calls, which travel as web messages (see web_message.h). A web message carries the
// address of the document that sent it, which no script can change, and that address is what the ACL
// judges.

#include "platform/platform.h"
#include "platform/win32/main_queue.h"
#include "platform/win32/web_message.h"

#include <functional>
#include <string>
#include <string_view>

namespace quillory::platform::win32 {

// The script added before any page script runs; it sets the bridge up in the top-level document only.
extern const std::wstring_view page_bridge_script;

// The registry's call for a message of the document at `source` to the window labelled `label`. Its
// answer is encoded on the thread that makes it and handed to `send` on the main thread, in hand-over
// order with the page callbacks.
PageCall page_call_for(CallAddress address, DecodedCall call, std::string source, std::string label,
                       MainQueue& queue, std::function<void(std::string answer)> send);

} // namespace quillory::platform::win32
