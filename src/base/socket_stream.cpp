/*
 * Reads and writes through a borrowed socket, turning an overall read deadline into a fresh
 * receive time-out before each read.
 */
#include "base/socket_stream.h"

#include "base/os_error.h"

#include <cerrno>

namespace quillory::base {

Result<std::size_t> SocketStream::read(std::span<char> into) {
    if (m_read_deadline) {
        // Rounding up keeps 0.4 ms left as 1 ms; rounded down it would be 0 and count as expired
        // too early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*m_read_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return os_error(ETIMEDOUT);
        TRY(m_socket.set_receive_timeout(left));
    }
    return m_socket.receive(into);
}

} // namespace quillory::base
