// The peer's owner from the system's TCP table: the row whose local end is the peer's address and port
// and whose remote end is ours names the process that owns the peer's socket, and that process's token
// names its user.

#include "base/peer_user.h"

#include "base/os_error.h"
#include "base/system_table_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <windows.h>

#include <optional>
#include <span>
#include <vector>

namespace quillory::base {

namespace {

struct Ends {
    sockaddr_storage local{};
    sockaddr_storage peer{};
};

Error socket_error() {
    return windows_error(static_cast<unsigned long>(::WSAGetLastError()));
}

Result<Ends> ends_of(const Socket& connection) {
    Ends ends;
    const auto handle = static_cast<SOCKET>(connection.native_handle());
    int length = sizeof ends.local;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&ends.local), &length) != 0)
        return socket_error();
    length = sizeof ends.peer;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&ends.peer), &length) != 0)
        return socket_error();
    // The servers listen on IPv4's loopback address alone.
    if (ends.local.ss_family != AF_INET || ends.peer.ss_family != AF_INET)
        return Error{"The connection is not one over IPv4"};
    return ends;
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (m_handle)
            ::CloseHandle(m_handle);
    }
    HANDLE get() const { return m_handle; }

  private:
    HANDLE m_handle;
};

// A whole table of IPv4 sockets.
Result<std::vector<char>> socket_table(TCP_TABLE_CLASS table_class) {
    return read_system_table([table_class](void* buffer, unsigned long* size) {
        return ::GetExtendedTcpTable(buffer, size, FALSE, AF_INET, table_class, 0);
    });
}

// A closed peer leaves a TIME_WAIT row that no process owns: only a live socket names a process.
bool is_live(DWORD state, DWORD process) {
    return process != 0 && state != MIB_TCP_STATE_TIME_WAIT && state != MIB_TCP_STATE_LISTEN;
}

const Error peer_gone{"The other end of the connection has closed"};

// The row of the peer's socket: its local end is the peer's address and port, its remote end ours.
Result<std::optional<MIB_TCPROW_OWNER_PID>> peer_row(TCP_TABLE_CLASS table_class, const sockaddr_in& peer,
                                                     const sockaddr_in& local) {
    const std::vector<char> bytes = TRY(socket_table(table_class));
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        // Ports are in network byte order in the low 16 bits.
        if (row.dwLocalAddr == peer.sin_addr.s_addr &&
            static_cast<u_short>(row.dwLocalPort) == peer.sin_port &&
            row.dwRemoteAddr == local.sin_addr.s_addr &&
            static_cast<u_short>(row.dwRemotePort) == local.sin_port)
            return std::optional(row);
    }
    return std::optional<MIB_TCPROW_OWNER_PID>();
}

Result<DWORD> owning_process(const sockaddr_in& peer, const sockaddr_in& local) {
    auto row = TRY(peer_row(TCP_TABLE_OWNER_PID_CONNECTIONS, peer, local));
    // Wine lists only established connections there, and is slow to list all: a peer that has ended
    // its sending is looked for in the whole table only when the short one lacks it.
    if (!row)
        row = TRY(peer_row(TCP_TABLE_OWNER_PID_ALL, peer, local));
    if (!row || !is_live(row->dwState, row->dwOwningPid))
        return peer_gone;
    return row->dwOwningPid;
}

Result<UserId> token_user(HANDLE process) {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &opened))
        return windows_error();
    const Handle token(opened);
    DWORD size = 0;
    (void)::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0)
        return windows_error();
    // The SID sits in the same buffer, after the structure; DWORD-aligned storage serves both.
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return windows_error();
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!::IsValidSid(sid))
        return Error{"The system gave no valid user for the process"};
    return UserId(std::string(static_cast<const char*>(sid), ::GetLengthSid(sid)));
}

} // namespace

Result<UserId> current_user() {
    return token_user(::GetCurrentProcess());
}

Result<UserId> peer_user(const Socket& connection) {
    const Ends ends = TRY(ends_of(connection));
    // Wine names a socket's owner only once the owning process has used the socket. A client of these
    // servers speaks first, so waiting for its first byte, left unread, costs Windows nothing; one that
    // ends, resets or times out without a byte has no request to be served.
    char first;
    auto peeked = connection.peek(std::span(&first, 1));
    if (!peeked || *peeked != 1)
        return peer_gone;
    const DWORD process_id = TRY(owning_process(reinterpret_cast<const sockaddr_in&>(ends.peer),
                                                reinterpret_cast<const sockaddr_in&>(ends.local)));
    HANDLE opened = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!opened)
        return windows_error();
    const Handle process(opened);
    return token_user(process.get());
}

} // namespace quillory::base
