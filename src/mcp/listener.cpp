#include "mcp/listener.h"

#include "base/os_error.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <string>

namespace quillory_lib::mcp {

namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

} // namespace

base::Result<Listener> listen_on_loopback(std::uint16_t port) {
    base::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.is_open())
        return base::os_error();
    // Connections this server closed linger in TIME_WAIT on the port; without this a restart would
    // fail for a minute. A port another listener holds still fails to bind.
    int on = 1;
    if (setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return base::os_error();
    sockaddr_in address = loopback_address(port);
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EADDRINUSE)
            return base::Error{"Port " + std::to_string(port) + " is already in use"};
        return base::os_error();
    }
    if (listen(socket.get(), SOMAXCONN) != 0)
        return base::os_error();
    socklen_t length = sizeof address;
    if (getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return base::os_error();
    return Listener{std::move(socket), ntohs(address.sin_port)};
}

void wake_listener(std::uint16_t port) {
    base::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.is_open())
        return;
    sockaddr_in address = loopback_address(port);
    (void)connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
}

bool set_timeouts(int fd, const ServerLimits& limits) {
    if (!set_timeout(fd, SO_RCVTIMEO, limits.receive_timeout) ||
        !set_timeout(fd, SO_SNDTIMEO, limits.send_timeout))
        return false;
    // The response goes out in three writes; without this the later ones wait for the client's ack.
    int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void drain_before_close(int fd, const ServerLimits& limits) {
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0 || unread == 0)
        return; // a plain close ends the stream cleanly
    if (shutdown(fd, SHUT_WR) != 0 || !set_timeout(fd, SO_RCVTIMEO, limits.drain_timeout))
        return;
    std::size_t budget = limits.max_body + limits.head_budget;
    auto deadline = std::chrono::steady_clock::now() + limits.drain_timeout;
    char sink[8192];
    while (budget > 0 && std::chrono::steady_clock::now() < deadline) {
        ssize_t count = recv(fd, sink, sizeof sink, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        budget -= std::min(budget, static_cast<std::size_t>(count));
    }
}

} // namespace quillory_lib::mcp
