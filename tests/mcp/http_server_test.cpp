// The server on real sockets: start and stop, the port rules, the connection cap, time-outs, the
// body limit and hostile clients as a client sees them.

#include "mcp_app.h"
#include "raw_http.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include "base/socket.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <memory>
#include <thread>

namespace quillory::mcp {
namespace {

using namespace std::chrono_literals;
using test::McpApp;
using test::RawClient;
using test_support::eventually;

std::string get_root(std::uint16_t port) {
    return test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status_line;
}

// A port that nothing listens on right now.
std::uint16_t free_port() {
    auto listener = base::Socket::listen_on_loopback(0);
    auto port = listener ? listener->local_port() : base::Result<std::uint16_t>(listener.error().error);
    return port ? *port : 0;
}

TEST(HttpServer, StartsStopsAndRestartsOnThePageChosenPort) {
    test_support::RunningApp running;
    install(running.app());
    running.start();
    std::uint16_t port = free_port();
    nlohmann::json args = {{"tools", nlohmann::json::array()}, {"port", port}};
    ASSERT_EQ(running.call("mcp_start", args).value(), port);
    EXPECT_EQ(get_root(port), "HTTP/1.1 200 OK");

    // A second start keeps the running server and only replaces the tools.
    nlohmann::json other = {{"tools", nlohmann::json::array({{{"name", "late"}}})}, {"port", free_port()}};
    EXPECT_EQ(running.call("mcp_start", other).value(), port);
    EXPECT_EQ(running.app().state<Mcp>().tools().at(0)["name"], "late");

    EXPECT_EQ(running.call("mcp_stop").value(), nullptr);
    EXPECT_EQ(running.call("mcp_stop").value(), nullptr);
    EXPECT_TRUE(eventually([&] { return !RawClient::can_connect(port); }));

    // The old accept thread may still hold the port for a moment.
    platform::Answer again = running.call("mcp_start", args);
    EXPECT_TRUE(eventually([&] {
        if (again.ok())
            return true;
        EXPECT_EQ(again.error().text, "Port " + std::to_string(port) + " is already in use");
        again = running.call("mcp_start", args);
        return again.ok();
    }));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(get_root(port), "HTTP/1.1 200 OK");
}

TEST(HttpServer, PortInUseIsReportedAndTheToolsStillChange) {
    test_support::RunningApp running;
    install(running.app());
    running.start();
    auto holder = base::Socket::listen_on_loopback(0);
    ASSERT_TRUE(holder) << holder.error().error.text;
    auto held_port = holder->local_port();
    ASSERT_TRUE(held_port) << held_port.error().text;
    const std::uint16_t port = *held_port;

    auto answer =
        running.call("mcp_start", {{"tools", nlohmann::json::array({{{"name", "kept"}}})}, {"port", port}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().text, "Port " + std::to_string(port) + " is already in use");
    EXPECT_EQ(running.app().state<Mcp>().tools().size(), 1u);
}

TEST(HttpServer, TheConnectionOverTheCapIsClosedAtOnceAndNotCounted) {
    McpOptions options;
    options.limits.receive_timeout = std::chrono::seconds(30); // the idle ones stay until closed
    McpApp app(options);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 32; ++i)
        idle.push_back(std::make_unique<RawClient>(app.port()));
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 32; }));

    RawClient over(app.port());
    EXPECT_TRUE(over.closed_silently());
    EXPECT_EQ(app.mcp().active_connections(), 32u);

    idle.pop_back(); // one leaves: its thread ends and a slot is free again
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 31; }));
    EXPECT_EQ(get_root(app.port()), "HTTP/1.1 200 OK");
    EXPECT_TRUE(eventually([&] { return app.mcp().active_connections() == 31; }));
    idle.clear();
    EXPECT_TRUE(eventually([&] { return app.mcp().active_connections() == 0; }));
}

TEST(HttpServer, ClientThatSendsNothingIsClosedAfterTheReceiveTimeOut) {
    McpOptions options;
    options.limits.receive_timeout = std::chrono::milliseconds(200);
    McpApp app(options);
    RawClient silent(app.port());
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(silent.closed_silently());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));

    RawClient half(app.port()); // a head that stops in the middle
    half.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\n");
    EXPECT_TRUE(half.closed_silently());
    EXPECT_TRUE(eventually([&] { return app.mcp().active_connections() == 0; }));
}

TEST(HttpServer, BodyLimitIsCheckedBeforeTheBodyIsSent) {
    McpApp app;
    RawClient client(app.port());
    client.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4194305\r\n\r\n");
    test::RawResponse response = test::parse_raw_response(client.read_all());
    EXPECT_EQ(response.status_line, "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(response.body, "Request too large");

    // The whole body sent anyway still lets the client read the answer.
    RawClient eager(app.port());
    eager.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4194305\r\n\r\n" +
               std::string(4194305, ' '));
    EXPECT_EQ(test::parse_raw_response(eager.read_all()).status_line, "HTTP/1.1 413 Payload Too Large");
}

TEST(HttpServer, BodyOfExactlyTheLimitIsRead) {
    McpApp app;
    std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
    body += std::string(4194304 - body.size() - 3, 'p') + "\"}}";
    ASSERT_EQ(body.size(), 4194304u);
    EXPECT_EQ(test::post_mcp(app.port(), body).body, R"({"id":1,"jsonrpc":"2.0","result":{}})");
}

TEST(HttpServer, ShortBodyClosesWithoutAResponse) {
    McpApp app;
    RawClient client(app.port());
    client.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n{\"id\":1");
    client.shut_write();
    EXPECT_TRUE(client.closed_silently());
}

TEST(HttpServer, ContinueIsSentBeforeTheClientSendsItsBody) {
    McpApp app;
    RawClient client(app.port());
    std::string body = R"({"jsonrpc":"2.0","id":5,"method":"ping"})";
    client.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nExpect: 100-continue\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n");
    std::string first = client.read_until("\r\n\r\n");
    EXPECT_EQ(first, "HTTP/1.1 100 Continue\r\n\r\n");
    client.send(body);
    EXPECT_EQ(test::parse_raw_response(client.read_all()).body, R"({"id":5,"jsonrpc":"2.0","result":{}})");
}

TEST(HttpServer, KeepAliveClientGetsOneResponseAndAClose) {
    McpApp app;
    RawClient client(app.port());
    std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    std::string request =
        "POST /mcp HTTP/1.1\r\nHost: localhost\r\nConnection: keep-alive\r\nContent-Length: " +
        std::to_string(ping.size()) + "\r\n\r\n" + ping;
    client.send(request + request);
    std::string all = client.read_all();
    EXPECT_EQ(all.find("HTTP/1.1"), 0u);
    EXPECT_EQ(all.find("HTTP/1.1", 1), std::string::npos);
}

// Slow and hostile clients: a full house of silent connections, and clients that reset the connection
// while their answer is being sent. The bridge survives each and serves the next client without a restart.

const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

bool serves_normally(std::uint16_t port) {
    return test::post_mcp(port, ping).body == R"({"id":1,"jsonrpc":"2.0","result":{}})";
}

TEST(HttpServer, SilentClientsFillTheBridgeAndItServesAgainOnceTheyTimeOut) {
    McpOptions options;
    // Stands in for the 20 seconds, and is long enough for the checks before it runs out on a busy machine.
    options.limits.receive_timeout = 10s;
    McpApp app(options);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < 32; ++i)
        silent.push_back(std::make_unique<RawClient>(app.port()));
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 32; }));

    // The 33rd is closed at once, while the silent ones still hold their places.
    RawClient over(app.port());
    EXPECT_TRUE(over.closed_silently());
    EXPECT_FALSE(silent.front()->closed_silently(0ms));
    EXPECT_EQ(app.mcp().active_connections(), 32u);

    // Each silent one is closed unanswered by its time-out; no restart is needed to serve again.
    for (auto& client : silent)
        ASSERT_TRUE(client->closed_silently()); // the first left open ends it, not a wait on every one
    ASSERT_TRUE(eventually([&] { return app.mcp().active_connections() == 0; }));
    EXPECT_TRUE(serves_normally(app.port()));
}

#ifndef _WIN32
// A client that asks for a long answer, takes its first bytes and then resets the connection; base::Socket
// has no way to close with a reset, so the raw calls are POSIX's.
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

TEST(HttpServer, AClientThatResetsMidAnswerLeavesTheBridgeServing) {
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
#endif

} // namespace
} // namespace quillory::mcp
