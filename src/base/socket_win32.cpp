/*
 * Carries out the system half of Socket with Winsock. New sockets come from new_tcp_socket, which
 * starts Winsock first, and both they and accepted connections pass through owned, which takes the
 * handle and stops child processes inheriting it. Winsock reports failures through WSAGetLastError
 * rather than errno, so socket_error has to run before another call can replace the code. Lengths
 * are int here, so receive and send_all cap what they ask for in one call.
 */
#include "base/socket.h"

#include "base/os_error.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

namespace quillory::base {

namespace {

// Reads the calling thread's last Winsock error, so it must follow the failed call directly.
Error socket_error() {
    return windows_error(static_cast<unsigned long>(::WSAGetLastError()));
}

// Winsock is started once for the process and stays up to its end.
Result<void> start_winsock() {
    // A local static is initialised once even when several threads arrive together, and the others
    // wait for it. The outcome is kept: if the start failed, each later call returns that same
    // error without trying again.
    static const int started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on when Winsock
    // did not start.
    if (started != 0)
        return windows_error(static_cast<unsigned long>(started));
    return {};
}

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Winsock takes the time-out as a DWORD of milliseconds, not a timeval, so 1500 ms is passed as
// 1500. A value of 0 means no limit.
Result<void> set_timeout(Socket::Handle handle, int option, std::chrono::milliseconds timeout) {
    const DWORD value = static_cast<DWORD>(timeout.count());
    if (::setsockopt(handle, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) != 0)
        return socket_error();
    return {};
}

// Child processes must not inherit the socket, or a connection would outlive the server's close.
Result<Socket> owned(SOCKET handle) {
    // Ownership comes first, so that a failure to clear the inherit flag below closes the socket
    // on return.
    Socket socket(handle);
    // INVALID_SOCKET has all bits set, the same value as no_handle, so a failed socket() or
    // accept() shows up as not open. The error read here is the one that call left behind, so
    // nothing that touches Winsock may come between.
    if (!socket.is_open())
        return socket_error();
    if (!::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0))
        return windows_error();
    return socket;
}

Result<Socket> new_tcp_socket() {
    TRY(start_winsock());
    // socket() rather than WSASocketW: only an overlapped socket honours SO_RCVTIMEO, and socket()
    // makes overlapped ones.
    return owned(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

} // namespace

void Socket::close() {
    // Sockets need closesocket, not CloseHandle or close. Clearing the member in the same step
    // makes a repeated close do nothing.
    if (m_handle != no_handle)
        ::closesocket(std::exchange(m_handle, no_handle));
}

Result<Socket, ListenError> Socket::listen_on_loopback(std::uint16_t port) {
    auto made = new_tcp_socket();
    if (!made)
        return ListenError{made.error()};
    Socket socket = std::move(*made);
    // On Windows SO_REUSEADDR means that another socket may take over a bound port, not Linux's reuse
    // beside TIME_WAIT; this forbids the take-over instead.
    BOOL on = TRUE;
    // The option must be set before bind, since it governs how the port is claimed.
    if (::setsockopt(socket.m_handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0)
        return ListenError{socket_error()};
    sockaddr_in address = loopback_address(port);
    if (::bind(socket.m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The code is saved at once because both the error text and the flag are made from it.
        // WSAEACCES counts as taken too: bind can give it when another socket holds the port for
        // exclusive use.
        const int code = ::WSAGetLastError();
        return ListenError{windows_error(static_cast<unsigned long>(code)),
                           code == WSAEADDRINUSE || code == WSAEACCES};
    }
    if (::listen(socket.m_handle, SOMAXCONN) != 0)
        return ListenError{socket_error()};
    return socket;
}

Result<Socket> Socket::connect_to_loopback(std::uint16_t port) {
    Socket socket = TRY(new_tcp_socket());
    sockaddr_in address = loopback_address(port);
    if (::connect(socket.m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return socket_error();
    return socket;
}

// Reads back the port the socket is bound to, converted from network byte order; after listening
// on port 0 it is the one the system chose.
Result<std::uint16_t> Socket::local_port() const {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return socket_error();
    return ntohs(address.sin_port);
}

Result<void> Socket::set_blocking(Blocking blocking) const {
    // FIONBIO takes a flag, where nonzero means non-blocking, so the meaning is the reverse of
    // Blocking::Yes.
    u_long non_blocking = blocking == Blocking::No ? 1 : 0;
    if (::ioctlsocket(m_handle, FIONBIO, &non_blocking) != 0)
        return socket_error();
    return {};
}

Result<std::optional<Socket>> Socket::accept() const {
    const SOCKET handle = ::accept(m_handle, nullptr, nullptr);
    // Nothing waiting on a non-blocking listener is a success with an empty optional. Other
    // failures go on to owned(), which sees the invalid handle and returns the error.
    if (handle == INVALID_SOCKET && ::WSAGetLastError() == WSAEWOULDBLOCK)
        return std::optional<Socket>();
    // From here the connection has an owner, so if changing its mode fails, the early return
    // closes it.
    Socket connection = TRY(owned(handle));
    // A connection takes over its listener's non-blocking mode on Windows; on Linux it blocks.
    TRY(connection.set_blocking(Blocking::Yes));
    return std::optional<Socket>(std::move(connection));
}

Result<void> Socket::set_send_timeout(std::chrono::milliseconds send) const {
    return set_timeout(m_handle, SO_SNDTIMEO, send);
}

Result<void> Socket::set_receive_timeout(std::chrono::milliseconds receive) const {
    return set_timeout(m_handle, SO_RCVTIMEO, receive);
}

Result<void> Socket::set_no_delay() const {
    BOOL on = TRUE;
    if (::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return socket_error();
    return {};
}

Result<std::size_t> Socket::receive(std::span<char> into) const {
    // recv takes an int length, and a larger size_t could turn negative in the cast. A span of
    // 3000000000 bytes is read as at most 2147483647, which is allowed because a read may always
    // return less than the span holds.
    const int wanted = static_cast<int>(std::min<std::size_t>(into.size(), INT_MAX));
    const int count = ::recv(m_handle, into.data(), wanted, 0);
    // Linux reads a socket shut down on this side as ended; Windows calls it an error.
    if (count < 0 && ::WSAGetLastError() == WSAESHUTDOWN)
        return std::size_t{0};
    if (count < 0)
        return socket_error();
    return static_cast<std::size_t>(count);
}

// Each round sends at most INT_MAX bytes and drops what was accepted, so a longer text goes out
// over several calls. After an error, earlier rounds may already have been sent.
Result<void> Socket::send_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const int wanted = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int count = ::send(m_handle, bytes.data(), wanted, 0);
        if (count < 0)
            return socket_error();
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

void Socket::shut_down_sending() const {
    (void)::shutdown(m_handle, SD_SEND);
}

void Socket::shut_down() const {
    (void)::shutdown(m_handle, SD_BOTH);
}

// Asks how many received bytes are waiting, leaving them in place. A failed query answers false,
// which makes drain_before_close() skip draining.
bool Socket::has_unread_bytes() const {
    u_long unread = 0;
    return ::ioctlsocket(m_handle, FIONREAD, &unread) == 0 && unread > 0;
}

} // namespace quillory::base
