#pragma once

// The web messages of the page bridge on WebView2, read and written without a Windows type, so that
// every build tests and fuzzes them. Each call is one web message, a string of JSON {"args", "call":
// id, "doc", "name"}; each answer goes back as a web message of JSON {"answer": value, "call": id,
// "doc"} or {"call": id, "doc", "error": text}. "doc" is a random name each document gives itself: an
// answer that arrives after a navigation reaches the next document, which must not take it for an
// answer to a call of its own.

#include "platform/page_call.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::platform::win32 {

// Which call of which document an answer is for.
struct CallAddress {
    std::uint64_t id = 0;
    std::string document;
};

struct WebMessage {
    std::optional<CallAddress> address; // nothing when the text names no call of a document
    std::optional<DecodedCall> call;    // nothing for a text the bridge script cannot have written
};

// One read of the text: a call has an address; a text with an address but no call is answered with
// why its call went unanswered.
WebMessage parse_web_message(std::string_view text);

// The JSON text of the web message that answers a call.
std::string bridge_answer(const CallAddress& address, const Answer& answer);

} // namespace quillory::platform::win32
