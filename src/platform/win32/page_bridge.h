#pragma once

// The page bridge on WebView2: window.quillory.invoke(name, args) in the top-level document, and the
// native end of its calls. Each call is one web message, a string of JSON {"args", "call": id, "doc",
// "name"}; each answer goes back as a web message of JSON {"answer": value, "call": id, "doc"} or
// {"call": id, "doc", "error": text}. "doc" is a random name each document gives itself: an answer
// that arrives after a navigation reaches the next document, which must not take it for an answer to
// a call of its own. A web message carries the address of the document that sent it, which no script
// can change, and that address is what the ACL judges.

#include "platform/platform.h"
#include "platform/win32/main_queue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform::win32 {

// The script added before any page script runs; it sets the bridge up in the top-level document only.
extern const std::wstring_view page_bridge_script;

// The answer to a call whose text the bridge script cannot have written.
inline constexpr const char* unreadable_call = "a call of the page bridge could not be read";

// Which call of which document an answer is for.
struct CallAddress {
    std::uint64_t id = 0;
    std::string document;
};

struct BridgeCall {
    CallAddress address;
    std::string name;
    nlohmann::json args; // {} when the page gave none
};

// Nothing for a text the bridge script cannot have written.
std::optional<BridgeCall> parse_bridge_call(std::string_view text);
// The address of such a text, when it has one, so the page hears why its call went unanswered.
std::optional<CallAddress> unreadable_call_address(std::string_view text);

// The JSON text of the web message that answers a call.
std::string bridge_answer(const CallAddress& address, const Answer& answer);

// The registry's call for a message of the document at `source` to the window labelled `label`. Its
// answer is encoded on the thread that makes it and handed to `send` on the main thread, in hand-over
// order with the page callbacks.
PageCall page_call_for(BridgeCall call, std::string source, std::string label, MainQueue& queue,
                       std::function<void(std::string answer)> send);

} // namespace quillory::platform::win32
