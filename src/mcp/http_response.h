#pragma once

// One response of the HTTP server and its exact header block.

#include "base/byte_stream.h"

#include <string>
#include <string_view>

namespace quillory::mcp {

struct Response {
    std::string_view status; // "200 OK" and so on
    std::string body = {};
    std::string_view content_type = {}; // sent only with a body
};

inline constexpr std::string_view text_type = "text/plain; charset=utf-8";
inline constexpr std::string_view json_type = "application/json";

// The header lines, without the empty line. The CORS block is added when origin is not empty, except
// on a 403.
std::string response_head(const Response& response, std::string_view origin);

// Three writes: the header lines, the empty line, the body. The first write that fails ends it, and the
// writes after it are skipped.
base::Result<void> write_response(base::ByteStream& stream, const Response& response,
                                  std::string_view origin);

} // namespace quillory::mcp
