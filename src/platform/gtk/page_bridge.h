#pragma once

// The page bridge: window.quillory.invoke(name, args) in the top-level document, and the native end
// of its calls. Calls travel as DOM events to a script of an isolated world, which passes them on as
// requests of the bridge's scheme (see bridge_requests.h), or as script messages where such requests
// fail. Only the top frame gets that script, so sub-frames and other script worlds cannot reach the
// message handler; requests, which any frame can make, are judged by the origin WebKit gives them.
// Both ends check that the calling document is of the address the web view shows.

#include "platform/gtk/main_queue.h"
#include "platform/page_call.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quillory::platform::gtk {

inline constexpr const char* bridge_handler_name = "quillory";
inline constexpr const char* bridge_scheme = "quillory-bridge";

// Adds both scripts and registers the handler (signal "script-message-with-reply-received::quillory").
void install_page_bridge(WebKitUserContentManager* manager);

// What one call of the page carries.
struct BridgeMessage {
    std::string document_url; // the calling document's address or origin
    std::string name;
    nlohmann::json args;
};

// A call as the page's script writes it: one line of JSON {"name", "args", "texts"} where "texts" lists
// [key, length in UTF-16 units] of the long texts of args left out of the JSON, which follow the line
// break one after another. Nothing for a text the page's script cannot have written.
std::optional<BridgeMessage> parse_bridge_call(std::string caller, std::string_view text);

// A script message: the calling document's address as the isolated script read it, a line break and
// the call.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply text: "s" + a text answer as it is, "j" + the JSON of any other answer, or "e" + the JSON
// string of the error text.
std::string bridge_reply_text(const Answer& answer);

// The address the ACL checks: the web view's, unless the call came from another document than the one
// the web view now shows (one that is being navigated away from, or a frame of another origin); such
// a call gets an address that matches no pattern.
std::string calling_page_url(std::string_view view_url, std::string_view document_url);

// The registry's call for a message to the window labelled `label` showing `view_url`. Its answer is
// encoded on the thread that makes it and handed to `send` on the main thread, in hand-over order.
PageCall page_call_for(BridgeMessage message, std::string label, const char* view_url, MainQueue& queue,
                       std::function<void(std::string reply)> send);

} // namespace quillory::platform::gtk
