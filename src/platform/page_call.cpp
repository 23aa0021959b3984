/*
 * Checks and unpacks a page's JSON call, then builds the PageCall whose answer travels back
 * through the main queue.
 */
#include "platform/page_call.h"

#include <utility>

namespace quillory::platform {

std::optional<DecodedCall> decode_call(nlohmann::json& body) {
    if (!body.is_object())
        return std::nullopt;
    auto name = body.find("name");
    if (name == body.end() || !name->is_string())
        return std::nullopt;
    DecodedCall call;
    call.name = name->get<std::string>();
    auto args = body.find("args");
    // A null args counts as missing; other values, an array too, are moved out unchecked, which
    // leaves null in body.
    call.args = args == body.end() || args->is_null() ? nlohmann::json::object() : std::move(*args);
    return call;
}

PageCall page_call(DecodedCall call, std::string label, std::string page_url, MainQueueCore& queue,
                   std::function<std::string(const Answer&)> encode, std::function<void(std::string)> send) {
    PageCall made;
    made.window_label = std::move(label);
    made.page_url = std::move(page_url);
    made.name = std::move(call.name);
    made.args = std::move(call.args);
    // The posted work takes send by move, so respond is good for one call; queue is held by
    // reference and must outlive it.
    made.respond = [encode = std::move(encode), send = std::move(send), &queue](Answer answer) mutable {
        queue.post([send = std::move(send), text = encode(answer)]() mutable { send(std::move(text)); });
    };
    return made;
}

} // namespace quillory::platform
