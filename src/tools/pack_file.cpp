#include "tools/pack_file.h"

#include "base/os_error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quillory_lib::tools {

base::Result<PackFile> PackFile::create(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return base::os_error();
    return PackFile(fd);
}

PackFile::PackFile(PackFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PackFile::~PackFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

base::Result<void> PackFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return base::os_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

base::Result<void> PackFile::sync() {
    if (::fsync(m_fd) != 0)
        return base::os_error();
    return {};
}

base::Result<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::os_error();
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            int error_number = errno;
            ::close(fd);
            return base::os_error(error_number);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace quillory_lib::tools
