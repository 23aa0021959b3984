// Who owns the other end of a loopback connection, on real sockets: our own connections, over IPv4 and
// IPv6, are ours; another user is not; a peer that has closed, or whose port a listener has taken
// since, names nobody. Connections of a real other account are refused in the servers' own tests.

#include "base/peer_user.h"
#include "base/socket.h"

#include <gtest/gtest.h>

#include <optional>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace quillory::base {
namespace {

struct Pair {
    Socket listener, client, server;
};

// Each end speaks before it is asked about, as a client of the servers does: Wine names a socket's
// owner only once the process has used the socket.
void say_hello(const Pair& pair) {
    EXPECT_TRUE(pair.client.send_all("c"));
    EXPECT_TRUE(pair.server.send_all("s"));
}

Pair connected_pair() {
    Pair pair;
    pair.listener = std::move(Socket::listen_on_loopback(0).value());
    pair.client = std::move(Socket::connect_to_loopback(pair.listener.local_port().value()).value());
    pair.server = std::move(*pair.listener.accept().value());
    say_hello(pair);
    return pair;
}

#ifndef _WIN32
// The same over ::1, made with the system's calls, since the servers listen on IPv4 only; nothing when
// this machine has no IPv6 loopback.
std::optional<Pair> connected_pair_v6() {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    Pair pair;
    pair.listener = Socket(::socket(AF_INET6, SOCK_STREAM, 0));
    auto* name = reinterpret_cast<sockaddr*>(&address);
    socklen_t length = sizeof address;
    if (!pair.listener.is_open() || ::bind(pair.listener.native_handle(), name, sizeof address) != 0 ||
        ::listen(pair.listener.native_handle(), 1) != 0 ||
        ::getsockname(pair.listener.native_handle(), name, &length) != 0)
        return std::nullopt;
    pair.client = Socket(::socket(AF_INET6, SOCK_STREAM, 0));
    if (!pair.client.is_open() || ::connect(pair.client.native_handle(), name, sizeof address) != 0)
        return std::nullopt;
    pair.server = std::move(*pair.listener.accept().value());
    say_hello(pair);
    return pair;
}
#endif

#ifdef _WIN32
// Local System: a user no test runs as.
UserId local_system() {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    EXPECT_TRUE(::CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &size));
    return UserId(std::string(reinterpret_cast<const char*>(sid), size));
}
#endif

TEST(PeerUser, OurOwnConnectionsAreOursBothWays) {
    const UserId user = current_user().value();
    Pair pair = connected_pair();
    auto peer = peer_user(pair.server);
    ASSERT_TRUE(peer) << peer.error().text;
    EXPECT_EQ(*peer, user);
    EXPECT_TRUE(peer_is_current_user(pair.server));
#ifndef _WIN32
    // Linux's servers could listen on ::1 as well; Windows' check takes IPv4 alone, as its servers do.
    auto v6 = connected_pair_v6();
    if (!v6)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    auto peer_v6 = peer_user(v6->server);
    ASSERT_TRUE(peer_v6) << peer_v6.error().text;
    EXPECT_EQ(*peer_v6, user);
#endif
}

TEST(PeerUser, APeerOfAnotherUserIsRefused) {
    Pair pair = connected_pair();
    EXPECT_TRUE(peer_belongs_to(pair.server, current_user().value()));
    EXPECT_FALSE(peer_belongs_to(pair.server, UserId("someone else")));
#ifdef _WIN32
    EXPECT_FALSE(peer_belongs_to(pair.server, local_system()));
#endif
}

TEST(PeerUser, APeerThatHasClosedNamesNobody) {
    Pair pair = connected_pair();
    ASSERT_TRUE(pair.client.send_all("GET /login HTTP/1.1\r\n\r\n"));
    // Read up, so that its close is an orderly end rather than a reset.
    char greeting;
    ASSERT_EQ(pair.client.receive({&greeting, 1}).value(), 1u);
    pair.client.close();
    auto peer = peer_user(pair.server);
    ASSERT_FALSE(peer);
    EXPECT_EQ(peer.error().text, "The other end of the connection has closed");
    EXPECT_FALSE(peer_is_current_user(pair.server));
#ifndef _WIN32
    auto v6 = connected_pair_v6();
    if (!v6)
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    v6->client.close();
    EXPECT_FALSE(peer_is_current_user(v6->server));
#endif
}

#ifndef _WIN32
// Linux's lookup may answer a listener on the address asked for when no connection matches it; a
// listener of ours on the port a closed peer spoke from is still nobody's connection.
TEST(PeerUser, AListenerOnAClosedPeersPortIsNotTakenForThePeer) {
    auto listener = std::move(Socket::listen_on_loopback(0).value());
    sockaddr_in server_end{};
    server_end.sin_family = AF_INET;
    server_end.sin_port = htons(listener.local_port().value());
    server_end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Reusable, so that its port can be listened on while the closed connection lingers.
    Socket client(::socket(AF_INET, SOCK_STREAM, 0));
    int on = 1;
    ASSERT_EQ(::setsockopt(client.native_handle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    ASSERT_EQ(::connect(client.native_handle(), reinterpret_cast<sockaddr*>(&server_end), sizeof server_end),
              0);
    Socket server = std::move(*listener.accept().value());
    sockaddr_in client_end{};
    socklen_t length = sizeof client_end;
    ASSERT_EQ(::getsockname(client.native_handle(), reinterpret_cast<sockaddr*>(&client_end), &length), 0);
    client.close();

    // Our own listener now holds the port the peer spoke from.
    auto squatter = Socket::listen_on_loopback(ntohs(client_end.sin_port));
    ASSERT_TRUE(squatter) << squatter.error().error.text;
    EXPECT_FALSE(peer_is_current_user(server));
}
#endif

} // namespace
} // namespace quillory::base
