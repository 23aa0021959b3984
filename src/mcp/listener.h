#pragma once

// The socket calls of the HTTP server: the loopback listener, its wake-up, and the per-connection
// socket options.

#include "base/result.h"
#include "base/unique_fd.h"
#include "mcp/server_limits.h"

#include <cstdint>

namespace quillory_lib::mcp {

struct Listener {
    base::UniqueFd socket;
    std::uint16_t port; // the bound port; the system's choice when 0 was asked for
};

// A blocking listener on 127.0.0.1. "Port {port} is already in use", or the system's text.
base::Result<Listener> listen_on_loopback(std::uint16_t port);

// Opens a connection to 127.0.0.1 on the port and closes it, so a blocked accept returns.
void wake_listener(std::uint16_t port);

// The receive and send time-outs; false when either cannot be set.
bool set_timeouts(int fd, const ServerLimits& limits);

// After a response, when request bytes are still unread: sends the end of the stream and reads what
// the client still sends, for a short while, so that the close does not become a reset that loses
// the response.
void drain_before_close(int fd, const ServerLimits& limits);

} // namespace quillory_lib::mcp
