/*
 * Repeats write, cutting the bytes each call took off the view, until none are left; empty input
 * succeeds without touching the descriptor.
 */
#include "base/write_all.h"

#include "base/os_error.h"

#include <cerrno>
#include <unistd.h>

namespace quillory::base {

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return os_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace quillory::base
