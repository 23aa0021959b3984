/*
 * Swaps the owned descriptor for another, passing only non-negative values to close.
 */
#include "base/unique_fd.h"

#include <unistd.h>

namespace quillory::base {

void UniqueFd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace quillory::base
