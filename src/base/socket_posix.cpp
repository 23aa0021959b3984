/*
 * Carries out the system half of Socket with POSIX calls. Listeners and outgoing connections both
 * start in new_tcp_socket and get their address from loopback_address, while accept wraps the
 * descriptor the kernel hands it. A descriptor goes into a Socket as soon as it exists, so an
 * early error return closes it. Failures are read from errno straight after the call that set it,
 * and the accept, receive and send loops repeat a call that a signal interrupted.
 */
#include "base/socket.h"

#include "base/os_error.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

namespace quillory::base {

namespace {

// Port and address go in network byte order, so local_port() has to convert back.
sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Splits the milliseconds because timeval holds seconds and microseconds: 1500 ms becomes 1 s and
// 500000 µs. A time-out of 0 means no limit to the kernel, not an immediate failure.
Result<void> set_timeout(Socket::Handle handle, int option, std::chrono::milliseconds timeout) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (::setsockopt(handle, SOL_SOCKET, option, &value, sizeof value) != 0)
        return os_error();
    return {};
}

Result<Socket> new_tcp_socket() {
    // SOCK_CLOEXEC sets the flag as the descriptor is made, so a program started from another
    // thread at that moment cannot inherit it. A failed call gives -1, which is no_handle, so
    // is_open() tells success from failure.
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.is_open())
        return os_error();
    return socket;
}

} // namespace

void Socket::close() {
    // The member is cleared as the descriptor is passed on, so a second close or the destructor
    // does nothing. Closing the same number twice could hit a descriptor that another thread has
    // since been given.
    if (m_handle != no_handle)
        ::close(std::exchange(m_handle, no_handle));
}

Result<Socket, ListenError> Socket::listen_on_loopback(std::uint16_t port) {
    auto made = new_tcp_socket();
    // TRY does not fit here: the helper fails with a plain Error, which has to be wrapped in a
    // ListenError, leaving address_in_use false.
    if (!made)
        return ListenError{made.error()};
    Socket socket = std::move(*made);
    // Connections a server closed linger in TIME_WAIT on its port; without this a restart on the same
    // port would fail for a minute. A port another listener holds still fails to bind.
    int on = 1;
    if (::setsockopt(socket.m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return ListenError{os_error()};
    sockaddr_in address = loopback_address(port);
    if (::bind(socket.m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return ListenError{os_error(), errno == EADDRINUSE};
    if (::listen(socket.m_handle, SOMAXCONN) != 0)
        return ListenError{os_error()};
    return socket;
}

Result<Socket> Socket::connect_to_loopback(std::uint16_t port) {
    Socket socket = TRY(new_tcp_socket());
    sockaddr_in address = loopback_address(port);
    while (::connect(socket.m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR)
            return os_error();
    }
    return socket;
}

// Asks the kernel for the bound address, which is how a caller that listened on port 0 learns the
// port it was given.
Result<std::uint16_t> Socket::local_port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return os_error();
    return ntohs(address.sin_port);
}

Result<void> Socket::set_blocking(Blocking blocking) const {
    const int flags = ::fcntl(m_handle, F_GETFL);
    if (flags < 0)
        return os_error();
    // Changes O_NONBLOCK alone and writes the other status flags back as they were read, since
    // F_SETFL replaces the whole set.
    const int wanted = blocking == Blocking::Yes ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    if (::fcntl(m_handle, F_SETFL, wanted) != 0)
        return os_error();
    return {};
}

Result<std::optional<Socket>> Socket::accept() const {
    for (;;) {
        // The close-on-exec flag is not inherited from the listener, so it is asked for again for
        // each connection.
        const int handle = ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0)
            return std::optional<Socket>(Socket(handle));
        // No connection is waiting on a non-blocking listener: that is a success with an empty
        // optional, which callers must tell apart from an error.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return std::optional<Socket>();
        if (errno != EINTR)
            return os_error();
    }
}

Result<void> Socket::set_send_timeout(std::chrono::milliseconds send) const {
    return set_timeout(m_handle, SO_SNDTIMEO, send);
}

Result<void> Socket::set_receive_timeout(std::chrono::milliseconds receive) const {
    return set_timeout(m_handle, SO_RCVTIMEO, receive);
}

Result<void> Socket::set_no_delay() const {
    int on = 1;
    if (::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        return os_error();
    return {};
}

// Returns after one successful recv, so the count may be smaller than the span. An expired receive
// time-out arrives as an errno other than EINTR and is returned as an error.
Result<std::size_t> Socket::receive(std::span<char> into) const {
    for (;;) {
        const ssize_t count = ::recv(m_handle, into.data(), into.size(), 0);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            return os_error();
    }
}

// The send time-out bounds each send call, not the whole text. After a failure part of the text
// may already have gone out, and the result does not say how much.
Result<void> Socket::send_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a peer that went away must not end the program with SIGPIPE.
        const ssize_t count = ::send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return os_error();
        // No progress on a non-empty text is reported as a broken pipe, since trying again could
        // loop for ever; errno is not set in this case, so the code is given explicitly.
        if (count == 0)
            return os_error(EPIPE);
        // The kernel may take only part: of 10 bytes with 4 accepted, the next round sends the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

void Socket::shut_down_sending() const {
    (void)::shutdown(m_handle, SHUT_WR);
}

void Socket::shut_down() const {
    (void)::shutdown(m_handle, SHUT_RDWR);
}

// FIONREAD gives the number of bytes already received and waiting, without reading them. A failed
// query counts as none, so drain_before_close() then returns at once.
bool Socket::has_unread_bytes() const {
    int unread = 0;
    return ::ioctl(m_handle, FIONREAD, &unread) == 0 && unread > 0;
}

} // namespace quillory::base
