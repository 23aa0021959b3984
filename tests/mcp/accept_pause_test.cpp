// The accept loop while this process is out of file descriptors: every accept fails at once, so the
// loop must rest between its tries rather than spin, and serve the client that waited once
// descriptors are free again.

#include "mcp_app.h"
#include "raw_http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace quillory::mcp {
namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds process_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// While it lives, no new descriptor can be made in this process.
class NoFreeDescriptors {
  public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &m_before);
        rlimit none = m_before;
        none.rlim_cur = 0;
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &m_before); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  private:
    rlimit m_before{};
};

TEST(AcceptPause, OutOfDescriptorsTheLoopRestsAndLaterServesTheClientThatWaited) {
    test::McpApp app;
    // Served once first, so that the loop and a connection thread have run: UBSan checks the first
    // call into a new kind of thread through a pipe, which could not be made while descriptors are out.
    ASSERT_EQ(test::raw_request(app.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status_line,
              "HTTP/1.1 200 OK");
    // The client's socket is made first; its connection then waits in the listener's backlog.
    int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(app.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    {
        NoFreeDescriptors out;
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(client, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));

        // Nothing else in this process works meanwhile, so its CPU time is the loop's.
        const auto wall_start = std::chrono::steady_clock::now();
        const auto cpu_start = process_cpu_time();
        std::this_thread::sleep_for(1s);
        const auto cpu = process_cpu_time() - cpu_start;
        const auto wall = std::chrono::steady_clock::now() - wall_start;
        EXPECT_LT(cpu, wall / 10) << "the accept loop spins while accepts fail";
    }

    // Read with a deadline: a loop that never serves the client fails here rather than hanging.
    timeval patience{60, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string answer;
    char buffer[4096];
    ssize_t got;
    while ((got = recv(client, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    close(client);
    EXPECT_EQ(test::parse_raw_response(answer).status_line, "HTTP/1.1 200 OK");
}

} // namespace
} // namespace quillory::mcp
