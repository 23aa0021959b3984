#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillory_lib::mcp::test {

std::optional<std::string> RawResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

RawClient::RawClient(std::uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_fd);
        throw std::runtime_error("cannot connect to the test server");
    }
}

RawClient::~RawClient() {
    close(m_fd);
}

bool RawClient::can_connect(std::uint16_t port) {
    try {
        RawClient client(port);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool RawClient::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}

void RawClient::shut_write() {
    shutdown(m_fd, SHUT_WR);
}

std::string RawClient::read_all(std::chrono::milliseconds timeout) {
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd waiting{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return received;
        ssize_t count = recv(m_fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            return received;
        received.append(buffer, count);
    }
}

bool RawClient::closed_silently(std::chrono::milliseconds timeout) {
    pollfd waiting{m_fd, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    char byte;
    return recv(m_fd, &byte, 1, 0) <= 0;
}

RawResponse parse_raw_response(const std::string& raw) {
    RawResponse response;
    response.raw = raw;
    std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos)
        return response;
    std::string head = raw.substr(0, end);
    response.body = raw.substr(end + 4);
    std::size_t line_end = head.find("\r\n");
    response.status_line = head.substr(0, line_end);
    while (line_end != std::string::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string line =
            head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        std::size_t colon = line.find(": ");
        response.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return response;
}

RawResponse raw_request(std::uint16_t port, const std::string& bytes) {
    RawClient client(port);
    client.send(bytes);
    return parse_raw_response(client.read_all());
}

RawResponse post_mcp(std::uint16_t port, const std::string& body) {
    return raw_request(port, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
}

} // namespace quillory_lib::mcp::test
