#pragma once

#include "base/result.h"

#include <string_view>
#include <unistd.h>
#include <utility>

namespace quillory_lib::clip {

// Closes the descriptor it owns (if any, -1 is none) when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    bool is_open() const { return m_fd >= 0; }

  private:
    int m_fd;
};

// Writes all of the bytes, however many calls that takes; fails with the system's text.
base::Result<void> write_all(const FileDescriptor& file, std::string_view bytes);

} // namespace quillory_lib::clip
