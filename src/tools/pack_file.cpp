#include "tools/pack_file.h"

#include "base/os_error.h"
#include "base/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quillory_lib::tools {

base::Result<PackFile> PackFile::create(const std::filesystem::path& path) {
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.is_open())
        return base::os_error();
    return PackFile(std::move(fd));
}

base::Result<void> PackFile::append(std::string_view bytes) {
    return base::write_all(m_fd.get(), bytes);
}

base::Result<void> PackFile::sync() {
    if (::fsync(m_fd.get()) != 0)
        return base::os_error();
    return {};
}

base::Result<std::string> read_whole_file(const std::filesystem::path& path) {
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open())
        return base::os_error();
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            return base::os_error();
        }
    }
    return bytes;
}

} // namespace quillory_lib::tools
