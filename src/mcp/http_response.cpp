/*
 * Turns a Response into HTTP/1.1 bytes and writes them to a stream. Status codes are recognised by
 * the start of the status text, so that text must begin with its number.
 */
#include "mcp/http_response.h"

namespace quillory::mcp {

std::string response_head(const Response& response, std::string_view origin) {
    std::string head = "HTTP/1.1 ";
    head += response.status;
    head += "\r\nConnection: close\r\nContent-Length: ";
    // Sent even without a body: a 202 carries "Content-Length: 0" and no Content-Type.
    head += std::to_string(response.body.size());
    head += "\r\n";
    if (!response.body.empty()) {
        head += "Content-Type: ";
        head += response.content_type;
        head += "\r\n";
    }
    if (response.status.starts_with("405") || response.status.starts_with("204"))
        head += "Allow: POST, OPTIONS\r\n";
    // The caller's own origin is echoed rather than "*", so Vary tells caches that the response
    // differs by Origin.
    if (!origin.empty() && !response.status.starts_with("403")) {
        head += "Access-Control-Allow-Origin: ";
        head += origin;
        head += "\r\nVary: Origin\r\nAccess-Control-Allow-Methods: POST, OPTIONS\r\n"
                "Access-Control-Allow-Headers: content-type, authorization, mcp-session-id, "
                "mcp-protocol-version, mcp-method, mcp-name\r\n";
    }
    return head;
}

base::Result<void> write_response(base::ByteStream& stream, const Response& response,
                                  std::string_view origin) {
    TRY(stream.write_all(response_head(response, origin)));
    // This empty line ends the head, which response_head leaves open.
    TRY(stream.write_all("\r\n"));
    if (response.body.empty())
        return {};
    return stream.write_all(response.body);
}

} // namespace quillory::mcp
