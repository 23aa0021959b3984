/*
 * Opens the listening socket and, later, the throwaway connection that unblocks its accept.
 */
#include "mcp/listener.h"

#include <string>

namespace quillory::mcp {

base::Result<Listener> listen_on_loopback(std::uint16_t port) {
    auto listening = base::Socket::listen_on_loopback(port);
    if (!listening) {
        if (listening.error().address_in_use)
            return base::Error{"Port " + std::to_string(port) + " is already in use"};
        return listening.error().error;
    }
    // Asked of the socket rather than copied from port, since port 0 lets the system choose.
    auto bound_port = TRY(listening->local_port());
    return Listener{std::move(*listening), bound_port};
}

void wake_listener(std::uint16_t port) {
    (void)base::Socket::connect_to_loopback(port);
}

} // namespace quillory::mcp
