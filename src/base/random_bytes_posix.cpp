/*
 * Fills a span from getrandom, looping because one call may deliver fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "base/random_bytes.h"

#include "base/os_error.h"

#include <cerrno>
#include <sys/random.h>

namespace quillory::base {

Result<void> fill_random(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    // An empty span skips the loop and succeeds without a system call.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return os_error();
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

} // namespace quillory::base
