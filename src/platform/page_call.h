#pragma once

// The native end of a page call, as both page bridges have it: what a call's JSON names, the answer to
// a call that cannot be read, and the registry's call whose answer goes back on the main thread.

#include "platform/main_queue_core.h"
#include "platform/platform.h"

#include <functional>
#include <optional>
#include <string>

namespace quillory::platform {

// The answer to a call whose text the page's bridge script cannot have written.
inline constexpr const char* unreadable_call = "a call of the page bridge could not be read";

struct DecodedCall {
    std::string name;
    nlohmann::json args; // {} when the page gave none
};

// The "name" (a string) and "args" of a call's JSON object, the args taken out of it; nothing when the
// object has no such name.
std::optional<DecodedCall> decode_call(nlohmann::json& body);

// The registry's call for one call of the document at `page_url` in the window labelled `label`. Its
// answer is turned into the bridge's text by `encode` on the thread that makes it, and handed to `send`
// on the main thread, in hand-over order with the page callbacks.
PageCall page_call(DecodedCall call, std::string label, std::string page_url, MainQueueCore& queue,
                   std::function<std::string(const Answer&)> encode, std::function<void(std::string)> send);

} // namespace quillory::platform
