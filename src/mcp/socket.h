#pragma once

// An owned socket descriptor, closed when dropped, and the stream over a connected one.

#include "mcp/stream.h"

#include <utility>

namespace quillory_lib::mcp {

class Socket {
  public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Socket() { close(); }

    int fd() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }
    void close();

  private:
    int m_fd = -1;
};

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
