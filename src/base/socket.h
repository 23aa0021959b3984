#pragma once

// TCP sockets on the IPv4 loopback address, as the two loopback servers use them: a listener, its
// connections, their time-outs, reads, whole sends and shut-downs. Socket is the one owner of a socket
// handle, kept apart from file descriptors because on other systems a socket is a handle of its own
// kind. Like any value, one thread uses a Socket at a time, except shut_down(), which another thread may
// call to end a blocked read or send. The handle stays open until close(), so a stop never meets a
// handle number the system has given to another socket.

#include "base/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quillory::base {

// Why no listener could be made: the system's text, and whether the port was taken, which a server
// may want to word its own way.
struct ListenError {
    Error error;
    bool address_in_use = false;
};

enum class Blocking { Yes, No };

// How long an accept loop rests after an accept failed for a reason of the system's (out of file
// descriptors, say), which trying again at once would only meet again, at full speed.
inline constexpr std::chrono::milliseconds accept_failure_pause{500};

class Socket {
  public:
#ifdef _WIN32
    using Handle = std::uintptr_t; // a SOCKET; INVALID_SOCKET is none
    static constexpr Handle no_handle = ~Handle{0};
#else
    using Handle = int;
    static constexpr Handle no_handle = -1;
#endif

    Socket() = default;
#ifndef _WIN32
    explicit Socket(Handle handle) : m_handle(handle) {}
#endif
    Socket(Socket&& other) noexcept {
        take(other);
    }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        close();
    }

    // A blocking listener on 127.0.0.1 and the port; 0 lets the system choose (see local_port).
    static Result<Socket, ListenError> listen_on_loopback(std::uint16_t port);
    // A blocking connection to 127.0.0.1 on the port.
    static Result<Socket> connect_to_loopback(std::uint16_t port);

    bool is_open() const {
        return m_handle != no_handle;
    }
    // For the system's calls this class does not wrap; the Socket still owns the handle.
    Handle native_handle() const {
        return m_handle;
    }
    void close();

    Result<std::uint16_t> local_port() const;
    Result<void> set_blocking(Blocking blocking) const;

    // A listener: the next connection, blocking like the listener itself. A listener that does not
    // block answers nothing when no connection is waiting.
    Result<std::optional<Socket>> accept() const;

    // How long one read or one send may wait before it fails.
    Result<void> set_timeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send) const;
    Result<void> set_receive_timeout(std::chrono::milliseconds receive) const;
    // Small writes leave at once instead of waiting for the peer's acknowledgement of the last one.
    Result<void> set_no_delay() const;

    // 0 when the peer has ended its side.
    Result<std::size_t> receive(std::span<char> into) const;
#ifdef _WIN32
    // As receive, but the bytes stay to be read; a stop ends it as it ends a read.
    Result<std::size_t> peek(std::span<char> into) const;
#endif
    // A peer that has gone away makes this fail; it never ends the program with a signal.
    Result<void> send_all(std::string_view bytes) const;

    // Ends sending: the peer reads the end of the stream. Reading goes on.
    void shut_down_sending() const;
    // Ends both ways; a read blocked on another thread returns at once, reading the end of the stream,
    // and so does every later read. A send blocked on another thread fails.
    void shut_down() const;

    // After an answer: when request bytes are still unread, ends sending and reads and drops what the
    // peer still sends, at most budget bytes and for at most the time given, so that the close that
    // follows does not turn into a reset that loses the answer on the peer's side.
    void drain_before_close(std::size_t budget, std::chrono::milliseconds longest) const;

  private:
    Result<void> set_send_timeout(std::chrono::milliseconds send) const;
    bool has_unread_bytes() const;
#ifdef _WIN32
    Result<std::size_t> read_into(std::span<char> into, bool keep) const;
#endif
    void take(Socket& other) noexcept {
        m_handle = std::exchange(other.m_handle, no_handle);
#ifdef _WIN32
        m_stop_event = std::exchange(other.m_stop_event, nullptr);
        m_blocks = other.m_blocks;
#endif
    }

    Handle m_handle = no_handle;
#ifdef _WIN32
    // Windows does not promise that shutdown ends a recv already waiting, so reads and sends are
    // overlapped and wait on this event too, which shut_down() signals. Every open socket has one.
    static Result<Socket> own(Handle handle);
    void* m_stop_event = nullptr;
    // Overlapped calls never answer at once that nothing is there, so a socket that does not block
    // reads and sends plainly; Windows cannot be asked which mode a socket is in.
    mutable bool m_blocks = true;
#endif
};

} // namespace quillory::base
