#pragma once

// One connection's request and response, over any stream: the head, the loopback checks, the routes
// and, for POST "/mcp", the JSON-RPC exchange through the message handler.

#include "base/byte_stream.h"
#include "mcp/server_limits.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory::mcp {

// The MCP headers of a POST, each empty when absent.
struct McpHeaders {
    std::string protocol_version; // MCP-Protocol-Version
    std::string method;           // Mcp-Method
    std::string name;             // Mcp-Name
};

// The answer to one POST "/mcp": its status and JSON body, or no body at all.
struct McpAnswer {
    std::string_view status;
    std::optional<nlohmann::json> body = {};
};

// One JSON body and its headers in, the answer out. May block while the page answers a tool call.
using RequestHandler = std::function<McpAnswer(const nlohmann::json& body, const McpHeaders& headers)>;

// One message in, nothing or one answer out.
using MessageHandler = std::function<std::optional<nlohmann::json>(const nlohmann::json& message)>;

// A single message, or a batch one message after another: "200 OK" with the answer or the array of
// answers, "202 Accepted" without a body when there is nothing to answer.
McpAnswer answer_messages(const nlohmann::json& body, const MessageHandler& handle);

// Serves the one request of a connection; true when a response was written in full. The caller closes
// the stream afterwards.
bool serve_request(base::ByteStream& stream, const ServerLimits& limits, std::uint16_t port,
                   const RequestHandler& handle);

// Reads the request head and answers it as a foreign Origin is answered, reading no body: for a
// connection from another user. True when the response was written in full.
bool refuse_request(base::ByteStream& stream, const ServerLimits& limits);

// The body of GET "/".
std::string index_page(std::uint16_t port);

} // namespace quillory::mcp
