#pragma once

// The page bridge: window.quillory.invoke(name, args) in the top-level document, and the native end
// of its messages. Calls travel as DOM events to a script of an isolated world, which alone can reach
// the native message handler. Only the top frame gets that script, so sub-frames and other script
// worlds have no way to the handler; the handler also checks that the calling document is the one the
// web view shows.

#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quillory_lib::platform {

inline constexpr const char* bridge_handler_name = "quillory";

// Adds both scripts and registers the handler (signal "script-message-with-reply-received::quillory").
void install_page_bridge(WebKitUserContentManager* manager);

// What one message of the isolated script carries.
struct BridgeMessage {
    std::string document_url; // the calling document's own address, as that script read it
    std::string name;
    nlohmann::json args;
};

// Nothing for a message the page's bridge script cannot have sent.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The reply text: "s" + a text answer as it is, "j" + the JSON of any other answer, or "e" + the JSON
// string of the error text.
std::string bridge_reply_text(const Answer& answer);

// The address the ACL checks: the web view's, unless the call came from another document than the one
// the web view now shows (one that is being navigated away from); such a call gets an address that
// matches no pattern.
std::string calling_page_url(std::string_view view_url, std::string_view document_url);

} // namespace quillory_lib::platform
