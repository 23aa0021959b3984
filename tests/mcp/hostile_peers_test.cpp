// Slow and hostile clients on real sockets: a full house of silent connections, and a client that
// resets the connection while its answer is being sent. The bridge survives each and serves the next
// client without a restart.

#include "mcp_app.h"
#include "raw_http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace quillory_lib::mcp {
namespace {

using namespace std::chrono_literals;
using test::McpApp;
using test::RawClient;

template <typename Condition> bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

bool serves_normally(std::uint16_t port) {
    return test::post_mcp(port, ping).body == R"({"id":1,"jsonrpc":"2.0","result":{}})";
}

TEST(HostilePeers, SilentClientsFillTheBridgeAndItServesAgainOnceTheyTimeOut) {
    McpOptions options;
    options.limits.receive_timeout = 2s; // stands in for the 20 seconds
    McpApp app(options);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 32; ++i)
        silent.push_back(std::make_unique<RawClient>(app.port()));
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 32; }));

    // The 33rd is closed at once, while the silent ones still hold their places.
    RawClient over(app.port());
    EXPECT_TRUE(over.closed_silently(10s));
    EXPECT_FALSE(silent.front()->closed_silently(0ms));
    EXPECT_EQ(app.mcp().active_connections(), 32u);

    // Each silent one is closed unanswered by its time-out; no restart is needed to serve again.
    for (auto& client : silent)
        EXPECT_TRUE(client->closed_silently(10s));
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 0; }));
    EXPECT_TRUE(serves_normally(app.port()));
}

// A client that asks for a long answer, takes its first bytes and then resets the connection.
void reset_mid_answer(std::uint16_t port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096; // keeps most of the answer waiting on the server's side
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char first[16];
    pollfd waiting{fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30000), 1);
    ASSERT_GT(recv(fd, first, sizeof first, 0), 0);
    linger abort_on_close{1, 0}; // close sends a reset instead of the end of the stream
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    close(fd);
}

TEST(HostilePeers, AClientThatResetsMidAnswerLeavesTheBridgeServing) {
    // Enough tools, each listed with the icon, that the list is megabytes long: far more than the
    // socket buffers between the two ends hold.
    nlohmann::json tools = nlohmann::json::array();
    for (int i = 0; i < 1500; ++i)
        tools.push_back({{"name", "tool" + std::to_string(i)}});
    McpApp app({}, tools);
    const std::string list = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
    for (int round = 0; round < 2; ++round) {
        reset_mid_answer(app.port(), "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                                         std::to_string(list.size()) + "\r\n\r\n" + list);
    }
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 0; }));
    EXPECT_TRUE(serves_normally(app.port()));
}

} // namespace
} // namespace quillory_lib::mcp
