#pragma once

// The short-lived loopback listener that receives the result of a sign-in from the browser. Each one
// polls on its own thread until a result arrives, its lifetime runs out or a newer one replaces it.

#include "base/result.h"
#include "base/socket.h"
#include "login/login.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdint>

namespace quillory::login {

// The production values; tests lower them.
struct ListenerTimings {
    std::chrono::milliseconds lifetime = std::chrono::seconds(600);
    // Between polls while no connection is waiting.
    std::chrono::milliseconds idle_pause = std::chrono::milliseconds(150);
    // After an accept that failed for any other reason.
    std::chrono::milliseconds error_pause = base::accept_failure_pause;
    // For each read and write on a connection, and for all of its request's reads together.
    std::chrono::milliseconds socket_timeout = std::chrono::seconds(5);
    // After an answer, how long request bytes still unread are read and dropped, so that the close does
    // not reset the connection before the browser has read the answer.
    std::chrono::milliseconds drain = std::chrono::seconds(1);
};

// Main thread (the login_listen command). Binds 127.0.0.1 on a port the system picks, starts the
// listener's thread as the newest generation and answers the port, or the system's error text.
base::Result<std::uint16_t> start_listener(Login& login, platform::Platform& platform,
                                           const ListenerTimings& timings);

} // namespace quillory::login
