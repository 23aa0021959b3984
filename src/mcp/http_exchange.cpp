/*
 * Takes one HTTP request from a byte stream to its response. serve_request reads the head, checks
 * Origin and Host, then picks a route; only a POST to "/mcp" has its body read and passed through
 * json_rpc_exchange to the caller's handler. Each branch builds a Response and sends it with
 * write_response, and the bool handed back is whether that write succeeded. answer_messages calls
 * a per-message handler for a single message or a batch, and folds what comes back into one
 * McpAnswer.
 */
#include "mcp/http_exchange.h"

#include "base/json_writer.h"
#include "mcp/http_response.h"
#include "mcp/icon.h"
#include "mcp/json_depth.h"
#include "mcp/json_rpc.h"
#include "mcp/loopback.h"
#include "mcp/request_reader.h"

namespace quillory::mcp {

namespace {

Response text_response(std::string_view status, std::string body) {
    return {status, std::move(body), text_type};
}

Response json_response(std::string_view status, const nlohmann::json& value) {
    return {status, base::write_json(value), json_type};
}

Response forbidden_origin() {
    return text_response("403 Forbidden", "Forbidden origin");
}

Response json_rpc_exchange(const std::string& body, const McpHeaders& headers, const RequestHandler& handle) {
    // Depth is measured on the raw text, so a body nested past max_json_depth is never parsed. It
    // becomes the same discarded value that parse, told not to throw, gives for malformed text,
    // and both get the one parse error with a null id.
    bool too_deep = json_nesting_depth(body) > max_json_depth;
    nlohmann::json message = too_deep ? nlohmann::json(nlohmann::json::value_t::discarded)
                                      : nlohmann::json::parse(body, nullptr, false);
    if (message.is_discarded())
        return json_response("400 Bad Request", rpc_error(nullptr, parse_error_code, "Parse error"));
    McpAnswer answer = handle(message, headers);
    if (!answer.body)
        return {answer.status};
    return json_response(answer.status, *answer.body);
}

} // namespace

McpAnswer answer_messages(const nlohmann::json& body, const MessageHandler& handle) {
    std::optional<nlohmann::json> answer;
    if (body.is_array()) {
        nlohmann::json answers = nlohmann::json::array();
        // Messages run in order and those without an answer leave no gap: three messages of which
        // one has none give an array of two. One answer still goes out as an array, while an empty
        // batch, or one with no answers, ends as a 202.
        for (const nlohmann::json& element : body) {
            if (auto one = handle(element))
                answers.push_back(std::move(*one));
        }
        if (!answers.empty())
            answer = std::move(answers);
    } else {
        answer = handle(body);
    }
    if (!answer)
        return {"202 Accepted"};
    return {"200 OK", std::move(answer)};
}

bool refuse_request(base::ByteStream& stream, const ServerLimits& limits) {
    RequestReader reader(stream, limits);
    std::optional<RequestHead> head = reader.read_head();
    if (!head)
        return false;
    return write_response(stream, forbidden_origin(), {}).ok(); // a 403 carries no CORS block
}

std::string index_page(std::uint16_t port) {
    return "<!doctype html><title>Quillory</title><link rel=icon type=image/png href=/icon.png><p>Quillory "
           "server "
           "is running. Connect an MCP client to http://127.0.0.1:" +
           std::to_string(port) + "/mcp";
}

bool serve_request(base::ByteStream& stream, const ServerLimits& limits, std::uint16_t port,
                   const RequestHandler& handle) {
    RequestReader reader(stream, limits);
    std::optional<RequestHead> head = reader.read_head();
    if (!head)
        return false;
    std::string origin = head->header("origin");
    // This comes before every route, so the index page, the icon and OPTIONS are refused too. The
    // origin passed on has no effect here, as response_head leaves it out of a 403.
    if (!is_allowed_origin(origin) || !is_loopback_host(head->header("host"))) {
        return write_response(stream, forbidden_origin(), origin).ok();
    }
    auto respond = [&](const Response& response) { return write_response(stream, response, origin).ok(); };
    const std::string& method = head->method;
    const std::string& path = head->path;
    if (method == "OPTIONS")
        return respond({"204 No Content"});
    if (method == "GET" && path == "/")
        return respond({"200 OK", index_page(port), "text/html; charset=utf-8"});
    if (method == "GET" && (path == "/icon.png" || path == "/favicon.ico"))
        return respond({"200 OK", std::string(icon_png()), "image/png"});
    if (path != "/mcp")
        return respond(text_response("404 Not Found", "Not found"));
    if (method != "POST")
        return respond(text_response("405 Method Not Allowed", "Use POST"));
    // The body is read only once path and method have passed, so a 404 or 405 goes out with it
    // unread. A Close outcome ends the exchange with nothing written.
    RequestBody body = reader.read_body(*head);
    if (body.outcome == RequestBody::Outcome::TooLarge)
        return respond(text_response("413 Payload Too Large", "Request too large"));
    if (body.outcome == RequestBody::Outcome::Close)
        return false;
    McpHeaders headers{head->header("mcp-protocol-version"), head->header("mcp-method"),
                       head->header("mcp-name")};
    return respond(json_rpc_exchange(body.bytes, headers, handle));
}

} // namespace quillory::mcp
