#pragma once

// Raw HTTP over a real socket on 127.0.0.1, for the server's wire rules: send exact bytes, read the
// whole answer until the server closes.

#include "base/socket.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillory::mcp::test {

struct RawResponse {
    std::string raw; // everything the server sent before closing
    std::string status_line;
    std::vector<std::pair<std::string, std::string>> headers; // in order
    std::string body;

    std::optional<std::string> header(const std::string& name) const;
    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// A connected client socket; closed when dropped.
class RawClient {
  public:
    explicit RawClient(std::uint16_t port);

    // Whether something listens on the port.
    static bool can_connect(std::uint16_t port);

    bool send(const std::string& bytes);
    void shut_write();
    // Reads until the server closes (or the time-out passes): everything received.
    std::string read_all(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Reads until the bytes received hold the end, the server closes or the time-out passes.
    std::string read_until(const std::string& end,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Whether the server closed the connection within the time-out without sending anything.
    bool closed_silently(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  private:
    base::Socket m_socket;
};

RawResponse parse_raw_response(const std::string& raw);

// Sends the bytes on a new connection and reads the answer.
RawResponse raw_request(std::uint16_t port, const std::string& bytes);

// A POST "/mcp" of the body with the usual headers and the extra ones, each line ending in CR LF.
RawResponse post_mcp(std::uint16_t port, const std::string& body, const std::string& extra_headers = "");
inline RawResponse post_mcp(std::uint16_t port, const nlohmann::json& message) {
    return post_mcp(port, message.dump());
}

} // namespace quillory::mcp::test
