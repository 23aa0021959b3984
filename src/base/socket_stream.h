#pragma once

// The byte stream over a connected socket: blocking reads and whole sends, each bounded by the
// socket's time-outs, a time-out counting as an error.

#include "base/byte_stream.h"
#include "base/socket.h"

namespace quillory_lib::base {

class SocketStream final : public ByteStream {
  public:
    // The socket must outlive the stream.
    explicit SocketStream(const Socket& socket) : m_socket(socket) {}

    Result<std::size_t> read(std::span<char> into) override { return m_socket.receive(into); }
    Result<void> write_all(std::string_view bytes) override { return m_socket.send_all(bytes); }

  private:
    const Socket& m_socket;
};

} // namespace quillory_lib::base
