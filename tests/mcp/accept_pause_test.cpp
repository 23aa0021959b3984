// The accept loop while this process is out of file descriptors: every accept fails at once, so the
// loop must rest between its tries rather than spin, and serve the client that waited once
// descriptors are free again.

#include "mcp/install.h"
#include "raw_http.h"
#include "support/running_app.h"
#include "support/thread_counts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillory::mcp {
namespace {

TEST(AcceptPause, OutOfDescriptorsTheLoopRestsAndLaterServesTheClientThatWaited) {
    test_support::RunningApp running;
    install(running.app(), {});
    running.start();
    std::uint16_t port = 0;
    const std::vector<pid_t> new_threads = test_support::threads_started_by([&] {
        auto started = running.call("mcp_start", {{"tools", nlohmann::json::array()}, {"port", 0}});
        EXPECT_TRUE(started.ok()) << started.error().text;
        if (started.ok())
            port = started->get<std::uint16_t>();
    });
    ASSERT_NE(port, 0);
    ASSERT_EQ(new_threads.size(), 1u) << "the accept loop's thread alone is new";
    const test_support::ThreadCounts loop(new_threads.front());
    ASSERT_TRUE(loop.is_open());
    // Served once first, so that the loop and a connection thread have run: UBSan checks the first
    // call into a new kind of thread through a pipe, which could not be made while descriptors are out.
    ASSERT_EQ(test::raw_request(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status_line,
              "HTTP/1.1 200 OK");

    // The client's socket is made first; its connection then waits in the listener's backlog.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    test_support::Rest rest(loop);
    const bool sent =
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(client, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    rest.watch();
    ::setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(rest.rested()) << "the accept loop spins while accepts fail: " << rest.spent().count()
                               << " ms of processor time";

    // Read with a deadline: a loop that never serves the client fails here rather than hanging.
    timeval patience{60, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(client);
    EXPECT_EQ(test::parse_raw_response(answer).status_line, "HTTP/1.1 200 OK");
}

} // namespace
} // namespace quillory::mcp
