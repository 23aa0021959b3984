// The loopback sockets both servers use, on real sockets: the listener and its port rules, accepting
// with and without blocking, time-outs, whole sends to a peer that has gone, and the drain that keeps
// an answer from being lost to a reset.

#include "base/os_error.h"
#include "base/socket.h"
#include "base/socket_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace quillory::base {
namespace {

using namespace std::chrono_literals;

// The system's texts for what the tests provoke: Winsock's own codes on Windows, errno elsewhere.
#ifdef _WIN32
const std::string in_use_text = windows_error(WSAEADDRINUSE).text;
const std::vector<std::string> timed_out_texts = {windows_error(WSAETIMEDOUT).text};
const std::vector<std::string> peer_gone_texts = {windows_error(WSAECONNRESET).text,
                                                  windows_error(WSAECONNABORTED).text};
#else
const std::string in_use_text = os_error_text(EADDRINUSE);
const std::vector<std::string> timed_out_texts = {os_error_text(EAGAIN)};
const std::vector<std::string> peer_gone_texts = {os_error_text(EPIPE), os_error_text(ECONNRESET)};
#endif

bool is_one_of(const std::string& text, std::vector<std::string> texts) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct Pair {
    Socket listener, client, server;
};

Pair connected_pair() {
    Pair pair;
    pair.listener = std::move(Socket::listen_on_loopback(0).value());
    pair.client = std::move(Socket::connect_to_loopback(pair.listener.local_port().value()).value());
    pair.server = std::move(*pair.listener.accept().value());
    return pair;
}

TEST(Socket, ListensOnAChosenPortAndReportsATakenOne) {
    auto first = Socket::listen_on_loopback(0);
    ASSERT_TRUE(first);
    const std::uint16_t port = first->local_port().value();
    EXPECT_NE(port, 0);
    auto second = Socket::listen_on_loopback(port);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().address_in_use);
    EXPECT_EQ(second.error().error.text, in_use_text);

    first->close();
    EXPECT_FALSE(Socket::connect_to_loopback(port));
    // Freed again: the port can be listened on at once.
    EXPECT_TRUE(Socket::listen_on_loopback(port));
}

TEST(Socket, AcceptWithoutBlockingAnswersNothingUntilAPeerComes) {
    auto listener = std::move(Socket::listen_on_loopback(0).value());
    ASSERT_TRUE(listener.set_blocking(Blocking::No));
    auto none = listener.accept();
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto client = Socket::connect_to_loopback(listener.local_port().value());
    ASSERT_TRUE(client);
    std::optional<Socket> accepted;
    while (!accepted) // the connection is waiting once connect has returned
        accepted = std::move(listener.accept().value());
    EXPECT_TRUE(accepted->is_open());
}

TEST(Socket, BytesTravelWholeAndTheEndOfTheStreamReadsAsZero) {
    Pair pair = connected_pair();
    const std::string big(3 << 20, 'x'); // more than the socket buffers hold at once
    std::thread sender([&] {
        EXPECT_TRUE(pair.client.send_all(big));
        pair.client.shut_down_sending();
    });
    SocketStream stream(pair.server);
    std::string received;
    char buffer[65536];
    for (;;) {
        std::size_t count = stream.read(buffer).value();
        if (count == 0)
            break;
        received.append(buffer, count);
    }
    sender.join();
    EXPECT_EQ(received, big);
}

TEST(Socket, AReadTimesOutWithTheSystemsText) {
    Pair pair = connected_pair();
    ASSERT_TRUE(pair.server.set_timeouts(100ms, 100ms));
    char byte;
    auto read = pair.server.receive({&byte, 1});
    ASSERT_FALSE(read);
    EXPECT_TRUE(is_one_of(read.error().text, timed_out_texts)) << read.error().text;

    // A deadline ends reads however the peer spaces its bytes.
    ASSERT_TRUE(pair.server.set_timeouts(5s, 5s));
    SocketStream stream(pair.server);
    stream.set_read_deadline(std::chrono::steady_clock::now() + 200ms);
    std::thread dripper([&] {
        for (int i = 0; i < 10; ++i) {
            (void)pair.client.send_all("a");
            std::this_thread::sleep_for(50ms);
        }
    });
    std::size_t got = 0;
    Result<std::size_t> last = std::size_t{0};
    while ((last = stream.read({&byte, 1})))
        got += *last;
    dripper.join();
    EXPECT_LT(got, 10u);
    auto deadline_texts = timed_out_texts;
    deadline_texts.push_back(os_error_text(ETIMEDOUT));
    EXPECT_TRUE(is_one_of(last.error().text, deadline_texts)) << last.error().text;
}

TEST(Socket, AReadAtOrJustAfterItsDeadlineFailsAtOnceWhileThePeerIsSilent) {
    // No time left must not become a socket time-out of 0, which waits for ever.
    for (auto past : {0us, 500us}) {
        Pair pair = connected_pair();
        SocketStream stream(pair.server);
        auto read = std::async(std::launch::async, [&] {
            char byte;
            stream.set_read_deadline(std::chrono::steady_clock::now() - past);
            return stream.read({&byte, 1});
        });
        const bool ended = read.wait_for(10s) == std::future_status::ready;
        if (!ended)
            pair.server.shut_down(); // ends a read that would wait for ever
        Result<std::size_t> result = read.get();
        EXPECT_TRUE(ended) << past.count();
        ASSERT_FALSE(result) << past.count();
        EXPECT_EQ(result.error().text, os_error_text(ETIMEDOUT));
    }
}

TEST(Socket, SendingToAPeerThatHasGoneFailsWithoutASignal) {
    Pair pair = connected_pair();
    pair.client.close();
    // The first send may still be taken; a later one fails (with SIGPIPE this test would not end).
    Result<void> sent;
    for (int i = 0; i < 100 && sent; ++i)
        sent = pair.server.send_all(std::string(65536, 'x'));
    ASSERT_FALSE(sent);
    EXPECT_TRUE(is_one_of(sent.error().text, peer_gone_texts)) << sent.error().text;
}

// How many of the reads or sends went on after the stop, waiting at most 20 s for all of them. A stop
// that does not end them would hang the caller; the peers' close, which ends any read or send, frees the
// threads so that the test fails at once with a message instead.
template <typename Outcome>
int still_running(std::vector<std::future<Outcome>>& outcomes, std::vector<Pair>& pairs) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int running = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].wait_until(deadline) != std::future_status::ready) {
            ++running;
            pairs[i].client.close();
        }
    }
    for (auto& outcome : outcomes)
        outcome.wait();
    return running;
}

// Whether the read has begun or not, it returns: a shut-down socket reads as ended. Several
// connections at once, each stopped after a different pause, meet both orders on a busy machine as on
// a quiet one; the first rounds stop before the reader starts at all.
template <typename Read> void expect_the_stop_ends_blocked_reads(Read read_one) {
    constexpr int rounds = 6, connections = 8;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Pair> pairs(connections);
        std::vector<std::future<Result<std::size_t>>> reads;
        for (Pair& pair : pairs) {
            pair = connected_pair();
            if (round < 2)
                pair.server.shut_down();
        }
        for (Pair& pair : pairs) {
            reads.push_back(
                std::async(std::launch::async, [&pair, read_one] { return read_one(pair.server); }));
        }
        for (int i = 0; i < connections; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(i * round)); // spreads the orders
            pairs[i].server.shut_down();
        }
        ASSERT_EQ(still_running(reads, pairs), 0) << "reads went on after the stop in round " << round;
        for (auto& read : reads) {
            Result<std::size_t> count = read.get();
            ASSERT_TRUE(count) << count.error().text;
            EXPECT_EQ(*count, 0u) << "round " << round;
        }
        // Every later read reads the end too.
        EXPECT_EQ(read_one(pairs[0].server).value(), 0u);
    }
}

TEST(Socket, ShutDownFromAnotherThreadEndsABlockedRead) {
    expect_the_stop_ends_blocked_reads([](const Socket& socket) {
        char byte;
        return socket.receive({&byte, 1});
    });
}

#ifdef _WIN32
// The loopback servers wait for a client's first byte this way before they look up its owner.
TEST(Socket, ShutDownFromAnotherThreadEndsABlockedPeek) {
    expect_the_stop_ends_blocked_reads([](const Socket& socket) {
        char byte;
        return socket.peek({&byte, 1});
    });
}
#endif

TEST(Socket, ShutDownFromAnotherThreadEndsABlockedSend) {
    // The peer reads nothing, so the sends soon wait for room that never comes.
    std::vector<Pair> pairs(1);
    pairs[0] = connected_pair();
    std::vector<std::future<Result<void>>> sending;
    sending.push_back(std::async(std::launch::async, [&server = pairs[0].server] {
        const std::string piece(1 << 20, 'x');
        Result<void> sent;
        while ((sent = server.send_all(piece))) {
        }
        return sent;
    }));
    ASSERT_EQ(sending[0].wait_for(200ms), std::future_status::timeout) << "the sends did not wait";
    pairs[0].server.shut_down();
    ASSERT_EQ(still_running(sending, pairs), 0) << "the send went on after the stop";
    EXPECT_FALSE(sending[0].get());
}

TEST(Socket, TheDrainKeepsTheAnswerFromBeingLostToAReset) {
    // The server answers after reading only part of what the client sent: a plain close with bytes
    // unread would send a reset, and the client would read that instead of the end of the answer.
    Pair pair = connected_pair();
    ASSERT_TRUE(pair.client.send_all(std::string(100000, 'r')));
    char part[100];
    ASSERT_GT(pair.server.receive(part).value(), 0u);
    ASSERT_TRUE(pair.server.send_all("answer"));
    pair.server.drain_before_close(1 << 20, 1s);
    pair.server.close();
    std::string received;
    char buffer[4096];
    Result<std::size_t> count = std::size_t{0};
    while ((count = pair.client.receive(buffer)) && *count > 0)
        received.append(buffer, *count);
    EXPECT_TRUE(count) << count.error().text; // the end of the stream, not a reset
    EXPECT_EQ(received, "answer");
}

} // namespace
} // namespace quillory::base
