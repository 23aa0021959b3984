/*
 * Sends exact bytes to a loopback port and collects whatever comes back as one string, which is
 * then split into status line, headers and body. A request goes from post_mcp through raw_request,
 * which opens a RawClient, sends, and hands the text from read_all to parse_raw_response. Reading
 * ends when the server closes, a receive fails or the time-out passes, so a server that keeps the
 * connection open costs the caller the whole time-out.
 */
#include "raw_http.h"

#include <stdexcept>

namespace quillory::mcp::test {

// The name is compared with its case, and the first of several equal names wins.
std::optional<std::string> RawResponse::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

RawClient::RawClient(std::uint16_t port) {
    auto connected = base::Socket::connect_to_loopback(port);
    if (!connected)
        throw std::runtime_error("cannot connect to the test server: " + connected.error().text);
    m_socket = std::move(*connected);
}

bool RawClient::can_connect(std::uint16_t port) {
    return base::Socket::connect_to_loopback(port).ok();
}

bool RawClient::send(const std::string& bytes) {
    return m_socket.send_all(bytes).ok();
}

void RawClient::shut_write() {
    m_socket.shut_down_sending();
}

// An empty end turns off the search in read_until, so only a close, a failure or the time-out
// stops it.
std::string RawClient::read_all(std::chrono::milliseconds timeout) {
    return read_until("", timeout);
}

std::string RawClient::read_until(const std::string& end, std::chrono::milliseconds timeout) {
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        // One deadline covers the whole loop, so each receive gets only the time left. A rest
        // below 1 ms is cut to 0 and must return here, since a time-out of 0 would wait for ever.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_socket.set_receive_timeout(left))
            return received;
        auto count = m_socket.receive(buffer);
        if (!count || *count == 0)
            return received;
        received.append(buffer, *count);
        // Searches everything received so far, because the end may be split over two receives.
        // Bytes that came after it are returned too.
        if (!end.empty() && received.find(end) != std::string::npos)
            return received;
    }
}

bool RawClient::closed_silently(std::chrono::milliseconds timeout) {
    char byte;
    if (timeout.count() <= 0) {
        // A time-out of 0 would wait for ever: look without waiting instead.
        if (!m_socket.set_blocking(base::Blocking::No))
            return false;
        // With nothing to read the receive fails, and the connection counts as still open.
        auto count = m_socket.receive({&byte, 1});
        (void)m_socket.set_blocking(base::Blocking::Yes);
        return count && *count == 0;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!m_socket.set_receive_timeout(timeout))
        return false;
    auto count = m_socket.receive({&byte, 1});
    if (count)
        return *count == 0;
    // A reset closes too; a read that waited out the time-out found the connection still open.
    return std::chrono::steady_clock::now() - started < timeout;
}

RawResponse parse_raw_response(const std::string& raw) {
    RawResponse response;
    response.raw = raw;
    std::size_t end = raw.find("\r\n\r\n");
    // Without the blank line only raw is filled in, so a cut-off answer shows as an empty status
    // line.
    if (end == std::string::npos)
        return response;
    std::string head = raw.substr(0, end);
    response.body = raw.substr(end + 4);
    std::size_t line_end = head.find("\r\n");
    response.status_line = head.substr(0, line_end);
    // For "HTTP/1.1 200 OK\r\nA: b" line_end is 15, the header line starts at 17 and splits into
    // "A" and "b"; the next search finds nothing and ends the loop.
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
    // A failed send is not reported here; it shows only in the answer that could be read, which
    // may be empty.
    client.send(bytes);
    return parse_raw_response(client.read_all());
}

RawResponse post_mcp(std::uint16_t port, const std::string& body, const std::string& extra_headers) {
    // The extra headers stand right before Content-Length, so one without its CR LF would swallow
    // that line.
    return raw_request(port, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nContent-Type: application/json\r\n" + extra_headers +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

} // namespace quillory::mcp::test
