// Hostile clients on the sign-in listener's real socket: a request line of a megabyte, one that never
// ends, and a client that resets the connection. The listener answers each as far as it reads, stays
// up, and answers the browser's real request after them.

#include "login/install.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace quillory_lib;
using namespace std::chrono_literals;

namespace {

const std::string not_found = "HTTP/1.1 404 Not Found\r\n";

int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Everything received until the listener closes, within a generous time.
std::string read_answer(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1)
            return bytes;
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string exchange(std::uint16_t port, const std::string& request) {
    const int fd = connect_to(port);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer = read_answer(fd);
    ::close(fd);
    return answer;
}

class HostilePeers : public ::testing::Test {
  protected:
    void SetUp() override {
        // A short time-out stands in for the 5 seconds.
        login::install(running.app(), {.idle_pause = 10ms, .socket_timeout = 500ms});
        running.start();
        auto answer = running.call("login_listen");
        ASSERT_TRUE(answer) << answer.error().text;
        port = answer->get<std::uint16_t>();
    }

    // The listener is still there and takes the browser's real answer.
    void expect_a_sign_in_still_arrives() {
        EXPECT_TRUE(
            exchange(port, "GET /login?failed=cancelled HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 200 OK"));
        ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
        EXPECT_EQ(running.platform().scripts("main").front(),
                  "window.quilloryLogin&&window.quilloryLogin({\"failed\":\"cancelled\"})");
    }

    test_support::RunningApp running;
    std::uint16_t port = 0;
};

} // namespace

TEST_F(HostilePeers, AMegabyteRequestLineGetsTheNotFoundPage) {
    const std::string line = "GET /login?ticket=" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n";
    const int fd = connect_to(port);
    std::thread sender([&] { ::send(fd, line.data(), line.size(), MSG_NOSIGNAL); });
    const std::string answer = read_answer(fd);
    sender.join();
    ::close(fd);
    EXPECT_TRUE(answer.starts_with(not_found)) << answer.substr(0, 100);
    expect_a_sign_in_still_arrives();
}

TEST_F(HostilePeers, ARequestLineThatNeverEndsGetsTheNotFoundPage) {
    const int fd = connect_to(port);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        const std::string more(64 * 1024, 'a');
        ::send(fd, "GET /login?ticket=", 18, MSG_NOSIGNAL);
        while (sending && ::send(fd, more.data(), more.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    const std::string answer = read_answer(fd);
    sending = false;
    ::shutdown(fd, SHUT_RDWR); // ends a send that still waits
    sender.join();
    ::close(fd);
    EXPECT_TRUE(answer.starts_with(not_found)) << answer.substr(0, 100);
    expect_a_sign_in_still_arrives();
}

TEST_F(HostilePeers, ARequestLineFedAByteAtATimeIsCutOffAfterTheTimeOut) {
    // Each byte comes well within the time-out of one read, so only a bound on the whole request ends it.
    const int fd = connect_to(port);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        ::send(fd, "GET /login?ticket=", 18, MSG_NOSIGNAL);
        while (sending && ::send(fd, "a", 1, MSG_NOSIGNAL) == 1)
            std::this_thread::sleep_for(50ms);
    });
    // Still dripping: the browser's request, queued behind it, is answered all the same.
    expect_a_sign_in_still_arrives();
    EXPECT_EQ(read_answer(fd), ""); // closed unanswered, the line never having ended
    sending = false;
    sender.join();
    ::close(fd);
}

TEST_F(HostilePeers, AClientThatResetsLeavesTheListenerServing) {
    for (int round = 0; round < 3; ++round) {
        const int fd = connect_to(port);
        const std::string request = "GET /favicon.ico HTTP/1.1\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        linger abort_on_close{1, 0}; // close sends a reset instead of the end of the stream
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        ::close(fd);
    }
    expect_a_sign_in_still_arrives();
}
