#pragma once

// The byte stream over a connected socket: blocking reads and whole sends, each bounded by the
// socket's time-outs, a time-out counting as an error. A deadline may bound all reads together, so
// that a peer that sends a byte now and then cannot hold the stream for ever.

#include "base/byte_stream.h"
#include "base/socket.h"

#include <chrono>
#include <optional>

namespace quillory::base {

class SocketStream final : public ByteStream {
  public:
    // The socket must outlive the stream.
    explicit SocketStream(const Socket& socket) : m_socket(socket) {}

    // Reads after the deadline fail as timed out, and none waits past it. The socket's own receive
    // time-out is shortened to what is left before each read.
    void set_read_deadline(std::chrono::steady_clock::time_point deadline) { m_read_deadline = deadline; }

    Result<std::size_t> read(std::span<char> into) override;
    Result<void> write_all(std::string_view bytes) override { return m_socket.send_all(bytes); }

  private:
    const Socket& m_socket;
    std::optional<std::chrono::steady_clock::time_point> m_read_deadline;
};

} // namespace quillory::base
