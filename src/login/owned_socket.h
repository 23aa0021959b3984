/*
 * Holds one descriptor for one owner at a time, with any negative value meaning none.
 */
#pragma once

// A socket descriptor closed when its owner goes.

#include <unistd.h>
#include <utility>

namespace quillory_lib::login {

class OwnedSocket {
  public:
    explicit OwnedSocket(int fd) : m_fd(fd) {}
    OwnedSocket(OwnedSocket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    // The old descriptor moves into other and is closed when other is destroyed, not here.
    OwnedSocket& operator=(OwnedSocket&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    ~OwnedSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }

  private:
    int m_fd;
};

} // namespace quillory_lib::login
