#include "base/socket.h"

#include "base/os_error.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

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

// socket() makes overlapped sockets, which the stoppable reads and sends below need.
Result<Socket::Handle> new_tcp_handle() {
    TRY(start_winsock());
    return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

enum class Direction { Receive, Peek, Send };

struct Transfer {
    DWORD count = 0;
    int error = 0; // a Winsock code; 0 when the bytes moved
};

// One overlapped receive or send, waited for together with the stop event and for at most the socket's
// time-out. A stop or a time-out cancels it, and the wait for its end that follows keeps the buffer and
// the overlapped structure alive until the system is done with them.
Transfer transfer(SOCKET handle, HANDLE stop, Direction direction, char* bytes, ULONG size) {
    // The time-out as set_timeouts left it in the socket, where 0 is none.
    DWORD limit = 0;
    int length = sizeof limit;
    const int option = direction == Direction::Send ? SO_SNDTIMEO : SO_RCVTIMEO;
    if (::getsockopt(handle, SOL_SOCKET, option, reinterpret_cast<char*>(&limit), &length) != 0)
        return {0, ::WSAGetLastError()};
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = ::WSACreateEvent();
    if (overlapped.hEvent == WSA_INVALID_EVENT)
        return {0, ::WSAGetLastError()};
    WSABUF buffer{size, bytes};
    DWORD flags = direction == Direction::Peek ? MSG_PEEK : 0;
    const int started = direction == Direction::Send
                            ? ::WSASend(handle, &buffer, 1, nullptr, 0, &overlapped, nullptr)
                            : ::WSARecv(handle, &buffer, 1, nullptr, &flags, &overlapped, nullptr);
    Transfer outcome;
    if (started != 0 && ::WSAGetLastError() != WSA_IO_PENDING) {
        outcome.error = ::WSAGetLastError();
    } else {
        int wait_error = 0;
        if (started != 0) {
            const HANDLE events[] = {overlapped.hEvent, stop};
            const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, limit == 0 ? INFINITE : limit);
            if (woke == WAIT_TIMEOUT)
                wait_error = WSAETIMEDOUT;
            else if (woke == WAIT_FAILED)
                wait_error = static_cast<int>(::GetLastError());
            if (woke != WAIT_OBJECT_0)
                (void)::CancelIoEx(reinterpret_cast<HANDLE>(handle), &overlapped);
        }
        if (!::WSAGetOverlappedResult(handle, &overlapped, &outcome.count, TRUE, &flags)) {
            const int code = ::WSAGetLastError();
            outcome.error = code == WSA_OPERATION_ABORTED && wait_error != 0 ? wait_error : code;
        }
    }
    ::WSACloseEvent(overlapped.hEvent);
    return outcome;
}

// A receive or send that answers at once, on a socket that does not block.
Transfer plain_transfer(SOCKET handle, Direction direction, char* bytes, ULONG size) {
    const int size_int = static_cast<int>(size);
    const int count = direction == Direction::Send
                          ? ::send(handle, bytes, size_int, 0)
                          : ::recv(handle, bytes, size_int, direction == Direction::Peek ? MSG_PEEK : 0);
    if (count < 0)
        return {0, ::WSAGetLastError()};
    return {static_cast<DWORD>(count), 0};
}

bool is_signalled(HANDLE event) {
    return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

} // namespace

// Child processes must not inherit the socket, or a connection would outlive the server's close.
Result<Socket> Socket::own(Handle handle) {
    if (handle == INVALID_SOCKET)
        return socket_error();
    Socket socket;
    socket.m_handle = handle;
    socket.m_stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!socket.m_stop_event)
        return windows_error();
    if (!::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0))
        return windows_error();
    return socket;
}

void Socket::close() {
    if (m_handle != no_handle)
        ::closesocket(std::exchange(m_handle, no_handle));
    if (m_stop_event)
        ::CloseHandle(std::exchange(m_stop_event, nullptr));
}

Result<Socket, ListenError> Socket::listen_on_loopback(std::uint16_t port) {
    auto handle = new_tcp_handle();
    if (!handle)
        return ListenError{handle.error()};
    auto made = own(*handle);
    if (!made)
        return ListenError{made.error()};
    Socket socket = std::move(*made);
    // On Windows SO_REUSEADDR means that another socket may take over a bound port, not Linux's reuse
    // beside TIME_WAIT; this forbids the take-over instead.
    BOOL on = TRUE;
    if (::setsockopt(socket.m_handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0)
        return ListenError{socket_error()};
    sockaddr_in address = loopback_address(port);
    if (::bind(socket.m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int code = ::WSAGetLastError();
        return ListenError{windows_error(static_cast<unsigned long>(code)),
                           code == WSAEADDRINUSE || code == WSAEACCES};
    }
    if (::listen(socket.m_handle, SOMAXCONN) != 0)
        return ListenError{socket_error()};
    return socket;
}

Result<Socket> Socket::connect_to_loopback(std::uint16_t port) {
    const Handle handle = TRY(new_tcp_handle());
    Socket socket = TRY(own(handle));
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
    u_long non_blocking = blocking == Blocking::No ? 1 : 0;
    if (::ioctlsocket(m_handle, FIONBIO, &non_blocking) != 0)
        return socket_error();
    m_blocks = blocking == Blocking::Yes;
    return {};
}

Result<std::optional<Socket>> Socket::accept() const {
    const SOCKET handle = ::accept(m_handle, nullptr, nullptr);
    if (handle == INVALID_SOCKET && ::WSAGetLastError() == WSAEWOULDBLOCK)
        return std::optional<Socket>();
    Socket connection = TRY(own(handle));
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
    return read_into(into, false);
}

Result<std::size_t> Socket::peek(std::span<char> into) const {
    return read_into(into, true);
}

Result<std::size_t> Socket::read_into(std::span<char> into, bool keep) const {
    const auto wanted = static_cast<ULONG>(std::min<std::size_t>(into.size(), INT_MAX));
    const Direction direction = keep ? Direction::Peek : Direction::Receive;
    const Transfer read = m_blocks ? transfer(m_handle, m_stop_event, direction, into.data(), wanted)
                                   : plain_transfer(m_handle, direction, into.data(), wanted);
    if (read.error == 0)
        return std::size_t{read.count};
    // Linux reads a socket shut down on this side as ended; Windows calls it an error, or the read
    // was cancelled by the stop.
    if (read.error == WSAESHUTDOWN || is_signalled(m_stop_event))
        return std::size_t{0};
    return windows_error(static_cast<unsigned long>(read.error));
}

Result<void> Socket::send_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const auto wanted = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), INT_MAX));
        char* const from = const_cast<char*>(bytes.data());
        const Transfer sent = m_blocks ? transfer(m_handle, m_stop_event, Direction::Send, from, wanted)
                                       : plain_transfer(m_handle, Direction::Send, from, wanted);
        if (sent.error != 0 && is_signalled(m_stop_event))
            return windows_error(WSAESHUTDOWN);
        if (sent.error != 0)
            return windows_error(static_cast<unsigned long>(sent.error));
        bytes.remove_prefix(sent.count);
    }
    return {};
}

void Socket::shut_down_sending() const {
    (void)::shutdown(m_handle, SD_SEND);
}

void Socket::shut_down() const {
    // The event ends a wait that has begun and every later one; the shutdown tells the peer.
    if (m_stop_event)
        (void)::SetEvent(m_stop_event);
    (void)::shutdown(m_handle, SD_BOTH);
}

// Asks how many received bytes are waiting, leaving them in place. A failed query answers false,
// which makes drain_before_close() skip draining.
bool Socket::has_unread_bytes() const {
    u_long unread = 0;
    return ::ioctlsocket(m_handle, FIONREAD, &unread) == 0 && unread > 0;
}

} // namespace quillory::base
