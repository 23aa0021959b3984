// The shared helpers that many tests lean on: a helper that failed quietly would pass every test that
// uses it, so each one's promise is checked here.

#include "support/eventually.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#ifndef _WIN32
#include "base/socket.h"
#include "support/out_of_descriptors.h"

#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillory::test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TempFolder, IsAFreshFolderOfItsOwnAndGoesWithAllItHolds) {
    fs::path kept;
    {
        const TempFolder folder("support");
        const TempFolder other("support");
        kept = folder.path();
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        EXPECT_NE(kept, other.path());
        EXPECT_TRUE(kept.filename().string().starts_with("quillory-support-")) << kept;
        fs::create_directories(kept / "inner" / "deeper");
        write_file(kept / "inner" / "deeper" / "file", "bytes");
    }
    EXPECT_FALSE(fs::exists(kept)) << kept << " was left behind";
}

TEST(WholeFile, WritesAndReadsBackEveryByteAsItWas) {
    const TempFolder folder("support");
    const fs::path path = folder.path() / "made" / "on the way" / "file";
    const std::string bytes("line\r\nnext\n\0\x1a\xff end", 17);
    write_file(path, bytes);
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(fs::file_size(path), bytes.size());
    // A shorter text replaces the longer one rather than writing over its start.
    write_file(path, "short");
    EXPECT_EQ(read_file(path), "short");
    EXPECT_EQ(read_file(folder.path() / "missing"), "");
}

TEST(Eventually, WaitsForAConditionThatComesToHoldAndGivesUpOnOneThatDoesNot) {
    int looks = 0;
    EXPECT_TRUE(eventually([&] { return ++looks == 5; }));
    EXPECT_EQ(looks, 5);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(eventually([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

#ifndef _WIN32
// An accept loop on a thread of its own that answers "ok" to each client and, after a failed accept,
// rests a moment or tries again at once.
class AcceptLoop {
  public:
    explicit AcceptLoop(bool rests) : m_rests(rests) {
        m_thread = std::thread([this] { run(); });
        EXPECT_TRUE(eventually([this] { return m_id != 0; }));
    }
    AcceptLoop(const AcceptLoop&) = delete;
    AcceptLoop& operator=(const AcceptLoop&) = delete;
    ~AcceptLoop() {
        m_stop = true;
        (void)base::Socket::connect_to_loopback(port()); // wakes an accept that waits
        m_thread.join();
    }

    std::uint16_t port() const { return m_listener.local_port().value(); }
    pid_t id() const { return m_id; }

    // Asks once and answers what came back.
    std::string ask() const {
        auto client = base::Socket::connect_to_loopback(port());
        std::string answer;
        char buffer[16];
        while (client) {
            const auto got = client->receive(buffer);
            if (!got || *got == 0)
                break;
            answer.append(buffer, *got);
        }
        return answer;
    }

  private:
    void run() {
        m_id = ::gettid();
        while (!m_stop) {
            const int client = ::accept4(m_listener.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                (void)base::Socket(client).send_all("ok");
            } else if (m_rests) {
                std::this_thread::sleep_for(10ms);
            }
        }
    }

    const bool m_rests;
    const base::Socket m_listener = base::Socket::listen_on_loopback(0).value();
    std::atomic<pid_t> m_id{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(RequestOutOfDescriptors, TellsALoopThatRestsFromOneThatSpinsAndGetsTheAnswerOfEither) {
    for (bool rests : {true, false}) {
        SCOPED_TRACE(rests ? "rests" : "spins");
        AcceptLoop loop(rests);
        // Answered once first, as the tests that use it do, so that the loop's thread has run.
        ASSERT_EQ(loop.ask(), "ok");
        const ThreadCounts counts(loop.id());
        ASSERT_TRUE(counts.is_open());
        const auto run = request_out_of_descriptors(loop.port(), "hello", counts);
        ASSERT_TRUE(run.sent);
        EXPECT_EQ(run.rested, rests) << run.spent.count() << " ms of processor time";
        EXPECT_EQ(run.response, "ok");
    }
}
#endif

} // namespace
} // namespace quillory::test_support
