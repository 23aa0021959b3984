#include "login/install.h"
#include "login/login_listener.h"
#include "support/eventually.h"
#include "support/running_app.h"

#include <gtest/gtest.h>

#include "base/socket.h"

#include <atomic>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include "support/other_account.h"
#include "support/out_of_descriptors.h"
#include "support/thread_counts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace quillory;
using namespace std::chrono_literals;

namespace {

const std::string ticket = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string login_script_prefix = "window.quilloryLogin&&window.quilloryLogin(";

// A connected client socket whose reads give up after a minute, time enough on a busy machine.
base::Result<base::Socket> connect_to(std::uint16_t port) {
    base::Socket socket = TRY(base::Socket::connect_to_loopback(port));
    TRY(socket.set_receive_timeout(60s));
    return socket;
}

std::string read_to_end(const base::Socket& socket) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        auto count = socket.receive(buffer);
        if (!count || *count == 0)
            return bytes;
        bytes.append(buffer, *count);
    }
}

// Sends the request as a browser would and answers all the listener sent back.
std::string http_exchange(std::uint16_t port, const std::string& request) {
    auto socket = connect_to(port);
    if (!socket)
        return "connect failed: " + socket.error().text;
    (void)socket->send_all(request);
    return read_to_end(*socket);
}

std::string get(std::uint16_t port, const std::string& target) {
    return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n");
}

std::string status_of(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

bool refuses(std::uint16_t port) {
    return !base::Socket::connect_to_loopback(port);
}

// Whether the listener comes to close its port.
bool eventually_refuses(std::uint16_t port) {
    return test_support::eventually([port] { return refuses(port); });
}

class LoginListener : public ::testing::Test {
  protected:
    void start(login::ListenerTimings timings = {}) {
        login::install(running.app(), timings);
        running.start();
    }

    std::uint16_t listen() {
        auto answer = running.call("login_listen");
        EXPECT_TRUE(answer) << answer.error().text;
        EXPECT_TRUE(answer->is_number_unsigned());
        return answer->get<std::uint16_t>();
    }

    std::vector<std::string> login_scripts() {
        std::vector<std::string> found;
        for (auto& script : running.platform().scripts("main")) {
            if (script.starts_with(login_script_prefix))
                found.push_back(script);
        }
        return found;
    }

    test_support::RunningApp running;
};

} // namespace

TEST_F(LoginListener, ATicketReachesThePageRaisesTheWindowAndClosesThePort) {
    start();
    const std::uint16_t port = listen();
    ASSERT_NE(port, 0);

    // Nothing the program writes to standard output or error may carry the ticket.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string response = get(port, "/login?ticket=" + ticket);
    const bool told = running.platform().wait_for_scripts("main", 1);
    const bool closed = eventually_refuses(port);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status_of(response), "HTTP/1.1 200 OK");
    EXPECT_NE(response.find("<p>You can close this tab and go back to Quillory.</p>"), std::string::npos);
    ASSERT_TRUE(told);
    EXPECT_EQ(login_scripts(),
              std::vector<std::string>{login_script_prefix + "{\"ticket\":\"" + ticket + "\"})"});
    EXPECT_TRUE(closed);
    EXPECT_EQ(out.find(ticket), std::string::npos);
    EXPECT_EQ(err.find(ticket), std::string::npos);
    EXPECT_EQ(response.find(ticket), std::string::npos);
    // The focus is posted after the script; the loop runs it in its own time.
    test_support::eventually([&] { return running.platform().operations("main").focuses != 0; });
    EXPECT_EQ(running.platform().operations("main").focuses, 1);
}

TEST_F(LoginListener, AnswersEverythingElseWith404AndKeepsWaiting) {
    start({.idle_pause = 10ms});
    const std::uint16_t port = listen();
    const std::string requests[] = {
        "GET /favicon.ico HTTP/1.1\r\n\r\n",
        "GET /login?ticket=" + ticket.substr(0, 63) + "A HTTP/1.1\r\n\r\n",
        "GET /login?ticket=" + ticket.substr(0, 63) + " HTTP/1.1\r\n\r\n",
        "GET /login?ticket=" + ticket + "0 HTTP/1.1\r\n\r\n",
        "GET /login?ticket=" + ticket + "&state=1 HTTP/1.1\r\n\r\n",
        "GET /login?failed=" + std::string(21, 'x') + " HTTP/1.1\r\n\r\n",
        "GET /login?failed=denied2 HTTP/1.1\r\n\r\n",
        "GET /login?failed=access_denied HTTP/1.1\r\n\r\n",
        "GET /login?failed= HTTP/1.1\r\n\r\n",
        "POST /login?ticket=" + ticket + " HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
        "GET /login?ticket=" + ticket + "\r\n\r\n",
    };
    const std::string page_text = "<p>Nothing here.</p>";
    for (const auto& request : requests) {
        const std::string response = http_exchange(port, request);
        EXPECT_EQ(status_of(response), "HTTP/1.1 404 Not Found") << request;
        const std::string body = response.substr(response.find("\r\n\r\n") + 4);
        EXPECT_NE(response.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(body.find(page_text), body.size() - page_text.size());
    }
    EXPECT_TRUE(login_scripts().empty());

    // Still listening: a failure reason now ends it.
    const std::string response = get(port, "/login?failed=cancelled");
    EXPECT_EQ(status_of(response), "HTTP/1.1 200 OK");
    EXPECT_NE(response.find("<p>You were not logged in. Go back to Quillory to try again.</p>"),
              std::string::npos);
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
    EXPECT_EQ(login_scripts(), std::vector<std::string>{login_script_prefix + "{\"failed\":\"cancelled\"})"});
    EXPECT_TRUE(eventually_refuses(port));
}

TEST_F(LoginListener, ANewerListenerRetiresTheOlderOne) {
    start();
    const std::uint16_t first = listen();
    const std::uint16_t second = listen();
    EXPECT_NE(first, second);
    EXPECT_TRUE(eventually_refuses(first));
    EXPECT_EQ(status_of(get(second, "/login?ticket=" + ticket)), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
    EXPECT_EQ(login_scripts().size(), 1u);
}

TEST_F(LoginListener, ASilentConnectionTimesOutWithoutStoppingTheListener) {
    start({.socket_timeout = 200ms});
    const std::uint16_t port = listen();
    auto silent = connect_to(port);
    ASSERT_TRUE(silent) << silent.error().text;
    const auto started = std::chrono::steady_clock::now();
    // Queued behind the silent one, so it is answered once the silent read has timed out.
    EXPECT_EQ(status_of(get(port, "/login?failed=timeout")), "HTTP/1.1 200 OK");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    // The silent connection was closed without an answer.
    EXPECT_EQ(read_to_end(*silent), "");
}

TEST_F(LoginListener, EndsUntoldWhenItsLifetimeIsOver) {
    start({.lifetime = 300ms, .idle_pause = 20ms});
    const std::uint16_t port = listen();
    EXPECT_TRUE(eventually_refuses(port));
    EXPECT_TRUE(login_scripts().empty());
}

// Hostile peers: each is answered as far as the listener reads, and the browser's real request after
// them still arrives.

TEST_F(LoginListener, LongRequestLinesGetTheNotFoundPageAndTheListenerGoesOn) {
    start({.idle_pause = 10ms});
    const std::uint16_t port = listen();
    const std::string megabyte(1 << 20, 'a'), piece(64 * 1024, 'a');
    for (bool endless : {false, true}) {
        auto client = connect_to(port);
        ASSERT_TRUE(client) << client.error().text;
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            (void)client->send_all("GET /login?ticket=");
            if (!endless)
                (void)client->send_all(megabyte + " HTTP/1.1\r\n\r\n");
            while (endless && sending && client->send_all(piece)) {
            }
        });
        const std::string response = read_to_end(*client);
        sending = false;
        client->shut_down(); // ends a send that still waits
        sender.join();
        EXPECT_EQ(status_of(response), "HTTP/1.1 404 Not Found") << (endless ? "endless" : "a megabyte");
    }
    EXPECT_EQ(status_of(get(port, "/login?failed=cancelled")), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
    EXPECT_EQ(login_scripts(), std::vector<std::string>{login_script_prefix + "{\"failed\":\"cancelled\"})"});
}

TEST_F(LoginListener, ARequestFedAByteAtATimeIsCutOffAtTheTimeOut) {
    // Each byte comes well within the time-out of one read, so only a bound on the whole request ends it.
    start({.idle_pause = 10ms, .socket_timeout = 500ms});
    const std::uint16_t port = listen();
    auto client = connect_to(port);
    ASSERT_TRUE(client) << client.error().text;
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        (void)client->send_all("GET /login?ticket=");
        while (sending && client->send_all("a"))
            std::this_thread::sleep_for(50ms);
    });
    // Still dripping: the browser's request, queued behind it, is answered all the same.
    EXPECT_EQ(status_of(get(port, "/login?failed=cancelled")), "HTTP/1.1 200 OK");
    EXPECT_EQ(read_to_end(*client), ""); // closed unanswered, the line never having ended
    sending = false;
    sender.join();
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
}

// The loopback address is every account's. A connection is admitted only while its other end is a
// socket of ours: one whose peer has closed by the time the listener comes to it names nobody.
TEST_F(LoginListener, APeerGoneBeforeItsTurnIsClosedUnreadAndTheBrowserStillSignsIn) {
    start({.idle_pause = 10ms, .socket_timeout = 60s});
    const std::uint16_t port = listen();
    // Holds the listener, which serves one connection at a time, while the next one comes and goes.
    auto holder = connect_to(port);
    ASSERT_TRUE(holder) << holder.error().text;
    {
        auto gone = connect_to(port);
        ASSERT_TRUE(gone) << gone.error().text;
        ASSERT_TRUE(gone->send_all("GET /login?ticket=" + std::string(64, 'f') + " HTTP/1.1\r\n\r\n"));
    }
    holder->close();
    EXPECT_EQ(status_of(get(port, "/login?ticket=" + ticket)), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
    EXPECT_EQ(login_scripts(),
              std::vector<std::string>{login_script_prefix + "{\"ticket\":\"" + ticket + "\"})"});
}

#ifndef _WIN32
TEST_F(LoginListener, AnotherAccountsTicketIsClosedUnreadAndTheBrowserStillSignsIn) {
    if (auto reason = test_support::no_other_account())
        GTEST_SKIP() << *reason;
    start({.idle_pause = 10ms});
    const std::uint16_t port = listen();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/login?";
    for (const std::string& query : {"ticket=" + std::string(64, 'f'), std::string("failed=cancelled")}) {
        auto other = test_support::curl_as_nobody({"--include", url + query});
        ASSERT_TRUE(other) << other.error().text;
        EXPECT_EQ(other->output, "") << query;
        EXPECT_NE(other->exit_code, 0) << query; // no reply: the connection was closed unanswered
    }
    EXPECT_TRUE(login_scripts().empty());

    EXPECT_EQ(status_of(get(port, "/login?ticket=" + ticket)), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
    EXPECT_EQ(login_scripts(),
              std::vector<std::string>{login_script_prefix + "{\"ticket\":\"" + ticket + "\"})"});
}

// base::Socket has no way to close with a reset; the raw socket call is POSIX's.
TEST_F(LoginListener, ClientsThatResetLeaveItServing) {
    start({.idle_pause = 10ms});
    const std::uint16_t port = listen();
    for (int round = 0; round < 3; ++round) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET /favicon.ico HTTP/1.1\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        linger abort_on_close{1, 0}; // close sends a reset instead of the end of the stream
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
        ::close(fd);
    }
    EXPECT_EQ(status_of(get(port, "/login?failed=cancelled")), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
}

// Out of file descriptors every accept fails at once: the listener must rest between its tries rather
// than spin, and answer the browser that waited once descriptors are free again.
TEST_F(LoginListener, OutOfDescriptorsItRestsAndLaterAnswersTheBrowserThatWaited) {
    start();
    std::uint16_t port = 0;
    const std::vector<pid_t> new_threads = test_support::threads_started_by([&] { port = listen(); });
    // Answered once first, so that the listener's thread has run: UBSan checks the first call into a
    // new kind of thread through a pipe, which could not be made while descriptors are out.
    ASSERT_EQ(status_of(get(port, "/favicon.ico")), "HTTP/1.1 404 Not Found");
    ASSERT_EQ(new_threads.size(), 1u) << "the listener's thread alone is new";
    const test_support::ThreadCounts listener(new_threads.front());
    ASSERT_TRUE(listener.is_open());

    // The browser asks while this process can make no descriptor.
    const auto browser = test_support::request_out_of_descriptors(
        port, "GET /login?failed=cancelled HTTP/1.1\r\n\r\n", listener);
    ASSERT_TRUE(browser.sent);
    EXPECT_TRUE(browser.rested) << "the listener spins while accepts fail: " << browser.spent.count()
                                << " ms of processor time";
    EXPECT_EQ(status_of(browser.response), "HTTP/1.1 200 OK");
    ASSERT_TRUE(running.platform().wait_for_scripts("main", 1));
}
#endif

TEST(LoginListenerWithoutWindow, StillAnswersTheBrowserThenCloses) {
    platform::headless::HeadlessPlatform platform; // never run: there is no window labelled "main"
    login::Login login;
    auto port = login::start_listener(login, platform, {});
    ASSERT_TRUE(port) << port.error().text;
    EXPECT_EQ(login.generation.load(), 1u);
    EXPECT_EQ(status_of(get(*port, "/login?ticket=" + ticket)), "HTTP/1.1 200 OK");
    EXPECT_TRUE(eventually_refuses(*port));
    EXPECT_TRUE(platform.scripts("main").empty());
}
