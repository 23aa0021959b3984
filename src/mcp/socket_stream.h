#pragma once

// The stream over a connected socket.

#include "mcp/stream.h"

namespace quillory_lib::mcp {

// Blocking reads and writes on a connected socket; a time-out counts as an error.
class SocketStream final : public Stream {
  public:
    explicit SocketStream(int fd) : m_fd(fd) {}
    long read(char* data, std::size_t size) override;
    bool write(std::string_view data) override;

  private:
    int m_fd;
};

} // namespace quillory_lib::mcp
