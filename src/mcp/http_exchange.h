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

namespace quillory::mcp {

// One message in, nothing or one answer out. May block while the page answers a tool call.
using MessageHandler = std::function<std::optional<nlohmann::json>(const nlohmann::json& message)>;

// Serves the one request of a connection; true when a response was written in full. The caller closes
// the stream afterwards.
bool serve_request(base::ByteStream& stream, const ServerLimits& limits, std::uint16_t port,
                   const MessageHandler& handle);

// Reads the request head and answers it as a foreign Origin is answered, reading no body: for a
// connection from another user. True when the response was written in full.
bool refuse_request(base::ByteStream& stream, const ServerLimits& limits);

// The body of GET "/".
std::string index_page(std::uint16_t port);

} // namespace quillory::mcp
