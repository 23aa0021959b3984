// The peer's owner from the kernel's socket diagnostics: one exact lookup of the peer's own socket,
// the one whose source is the peer's address and port and whose destination is ours.

#include "base/peer_user.h"

#include "base/os_error.h"
#include "base/unique_fd.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace quillory::base {

namespace {

struct Ends {
    sockaddr_storage local{};
    sockaddr_storage peer{};
};

Result<Ends> ends_of(const Socket& connection) {
    Ends ends;
    socklen_t length = sizeof ends.local;
    if (::getsockname(connection.native_handle(), reinterpret_cast<sockaddr*>(&ends.local), &length) != 0)
        return os_error();
    length = sizeof ends.peer;
    if (::getpeername(connection.native_handle(), reinterpret_cast<sockaddr*>(&ends.peer), &length) != 0)
        return os_error();
    if (ends.local.ss_family != ends.peer.ss_family ||
        (ends.local.ss_family != AF_INET && ends.local.ss_family != AF_INET6))
        return Error{"The connection is not one over TCP/IP"};
    return ends;
}

// The address and port of one end as the diagnostics name them: network byte order, an IPv4
// address in the first word.
void put_end(const sockaddr_storage& end, __be16& port, __be32 (&address)[4]) {
    if (end.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(end);
        port = in.sin_port;
        address[0] = in.sin_addr.s_addr;
    } else {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(end);
        port = in6.sin6_port;
        std::memcpy(address, &in6.sin6_addr, sizeof address);
    }
}

struct Query {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

Query query_for_peer_socket(const Ends& ends) {
    Query query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST; // one socket, found by its addresses; not a dump
    query.header.nlmsg_seq = 1;
    query.request.sdiag_family = static_cast<__u8>(ends.local.ss_family);
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = ~0u;
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    put_end(ends.peer, query.request.id.idiag_sport, query.request.id.idiag_src);
    put_end(ends.local, query.request.id.idiag_dport, query.request.id.idiag_dst);
    return query;
}

// The lookup falls back to a listener on the peer's port when no connected socket matches, and a closed
// peer leaves a TIME_WAIT entry (reported as uid 0) or an orphan without a file: only the peer's own
// live socket, with exactly the addresses asked for, names a user.
bool is_live_peer_socket(const inet_diag_msg& found, const inet_diag_req_v2& asked) {
    const inet_diag_sockid& id = found.id;
    const inet_diag_sockid& want = asked.id;
    return found.idiag_state != TCP_LISTEN && found.idiag_state != TCP_TIME_WAIT && found.idiag_inode != 0 &&
           id.idiag_sport == want.idiag_sport && id.idiag_dport == want.idiag_dport &&
           std::memcmp(id.idiag_src, want.idiag_src, sizeof id.idiag_src) == 0 &&
           std::memcmp(id.idiag_dst, want.idiag_dst, sizeof id.idiag_dst) == 0;
}

const Error peer_gone{"The other end of the connection has closed"};

// One diagnostics socket for the process, opened at the first lookup and kept: a connection accepted
// while the process is out of descriptors must still be looked up, or the user's own client would be
// refused. Lookups take turns on it; each takes microseconds.
class DiagnosticsSocket {
  public:
    Result<uid_t> peer_uid(const Ends& ends) {
        const std::lock_guard lock(m_turn);
        if (!m_socket.is_open()) {
            m_socket.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
            if (!m_socket.is_open())
                return os_error();
        }
        Query query = query_for_peer_socket(ends);
        query.header.nlmsg_seq = ++m_sequence;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        while (::sendto(m_socket.get(), &query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&kernel),
                        sizeof kernel) < 0) {
            if (errno != EINTR)
                return os_error();
        }
        // One answer: the socket, or an error message (ENOENT when there is no such socket). Answers to
        // an earlier lookup that ended early are passed over.
        for (;;) {
            alignas(nlmsghdr) char answer[8192];
            ssize_t length;
            while ((length = ::recv(m_socket.get(), answer, sizeof answer, 0)) < 0) {
                if (errno != EINTR)
                    return os_error();
            }
            for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_seq != query.header.nlmsg_seq)
                    continue;
                if (header->nlmsg_type == NLMSG_ERROR) {
                    const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                    if (header->nlmsg_len < NLMSG_LENGTH(sizeof *failure) || failure->error == 0)
                        return unanswered;
                    if (failure->error == -ENOENT)
                        return peer_gone;
                    return os_error(-failure->error);
                }
                if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                    header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    return unanswered;
                const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (!is_live_peer_socket(*found, query.request))
                    return peer_gone;
                return static_cast<uid_t>(found->idiag_uid);
            }
        }
    }

  private:
    inline static const Error unanswered{"The system did not say who owns the other end of the connection"};
    std::mutex m_turn;
    UniqueFd m_socket;
    std::uint32_t m_sequence = 0;
};

Result<uid_t> peer_uid(const Ends& ends) {
    static DiagnosticsSocket diagnostics;
    return diagnostics.peer_uid(ends);
}

UserId user_id_of(uid_t uid) {
    return UserId(std::string(reinterpret_cast<const char*>(&uid), sizeof uid));
}

} // namespace

Result<UserId> current_user() {
    // A socket's owner is the effective user of the process that made it.
    return user_id_of(::geteuid());
}

Result<UserId> peer_user(const Socket& connection) {
    const Ends ends = TRY(ends_of(connection));
    return user_id_of(TRY(peer_uid(ends)));
}

} // namespace quillory::base
