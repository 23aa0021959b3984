#pragma once

// The one owner of a file descriptor (a file or a pipe; a socket has base::Socket): it closes the
// descriptor when it goes. -1 is none.
// Like any value, one thread uses it at a time.

#include <utility>

namespace quillory::base {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }

    // Gives up ownership without closing.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held, if any, and owns fd instead.
    void reset(int fd = -1);

  private:
    int m_fd = -1;
};

} // namespace quillory::base
