/*
 * Moves, pairs time-outs and drains a Socket using only its other methods, with no direct system
 * calls.
 */
#include "base/socket.h"

#include <algorithm>

namespace quillory::base {

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // take() overwrites the handle without closing it, so the old one must go first.
        close();
        take(other);
    }
    return *this;
}

Result<void> Socket::set_timeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send) const {
    TRY(set_receive_timeout(receive));
    return set_send_timeout(send);
}

void Socket::drain_before_close(std::size_t budget, std::chrono::milliseconds longest) const {
    if (!has_unread_bytes())
        return; // a plain close ends the stream cleanly
    shut_down_sending();
    // Limits a single blocked read; the deadline is checked only between reads.
    if (!set_receive_timeout(longest))
        return;
    const auto deadline = std::chrono::steady_clock::now() + longest;
    char sink[8192];
    while (budget > 0 && std::chrono::steady_clock::now() < deadline) {
        auto count = receive(sink);
        if (!count || *count == 0)
            return;
        // A read can exceed what is left: with 100 left and 8192 read, min gives 0 instead of
        // wrapping round.
        budget -= std::min(budget, *count);
    }
}

} // namespace quillory::base
