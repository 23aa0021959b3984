#pragma once

// The bridge's own rules on the shared loopback sockets: its listener with the port-in-use wording,
// and the wake-up connection that lets a blocked accept see the stop flag.

#include "base/result.h"
#include "base/socket.h"

#include <cstdint>

namespace quillory::mcp {

struct Listener {
    base::Socket socket;
    std::uint16_t port; // the bound port; the system's choice when 0 was asked for
};

// A blocking listener on 127.0.0.1. "Port {port} is already in use", or the system's text.
base::Result<Listener> listen_on_loopback(std::uint16_t port);

// Opens a connection to 127.0.0.1 on the port and closes it, so a blocked accept returns.
void wake_listener(std::uint16_t port);

} // namespace quillory::mcp
