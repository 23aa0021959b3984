/*
 * Reads a page's JSON message into an address and a call, and writes the answer under that same
 * address.
 */
#include "platform/win32/web_message.h"

#include "base/json_writer.h"

namespace quillory::platform::win32 {

namespace {

std::optional<CallAddress> address_of(const nlohmann::json& body) {
    auto id = body.find("call");
    auto document = body.find("doc");
    // The parser keeps 7 as unsigned, but -1 as signed and 7.0 as a float, so those give no
    // address.
    if (id == body.end() || !id->is_number_unsigned() || document == body.end() || !document->is_string())
        return std::nullopt;
    return CallAddress{id->get<std::uint64_t>(), document->get<std::string>()};
}

} // namespace

WebMessage parse_web_message(std::string_view text) {
    WebMessage message;
    auto body = nlohmann::json::parse(text, nullptr, false);
    // Malformed JSON does not throw here: it parses to a discarded value, which is no object
    // either.
    if (!body.is_object())
        return message;
    message.address = address_of(body);
    // Callers dereference the address whenever there is a call, so none is decoded without one.
    if (message.address)
        message.call = decode_call(body);
    return message;
}

std::string bridge_answer(const CallAddress& address, const Answer& answer) {
    nlohmann::json message{{"call", address.id}, {"doc", address.document}};
    if (answer)
        message["answer"] = *answer;
    else
        message["error"] = answer.error().text;
    return base::write_json(message);
}

} // namespace quillory::platform::win32
