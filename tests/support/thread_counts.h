#pragma once

// One thread of this process as the system counts it (Linux's /proc), for tests that check a loop
// rests rather than spins while its calls fail at once: how often the thread waited and how much
// processor time it used. The counts are read through descriptors opened beforehand, so they can
// still be read while this process can make no descriptor.

#include "base/unique_fd.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quillory::test_support {

// The threads of this process, by their system ids.
inline std::set<pid_t> threads_of_this_process() {
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
    return threads;
}

// The threads that came up while the action ran and are still there after it.
template <typename Action> std::vector<pid_t> threads_started_by(Action action) {
    const std::set<pid_t> before = threads_of_this_process();
    action();
    std::vector<pid_t> started;
    std::ranges::set_difference(threads_of_this_process(), before, std::back_inserter(started));
    return started;
}

class ThreadCounts {
  public:
    explicit ThreadCounts(pid_t thread)
        : m_status(::open(path(thread, "status").c_str(), O_RDONLY | O_CLOEXEC)),
          m_stat(::open(path(thread, "stat").c_str(), O_RDONLY | O_CLOEXEC)) {}

    bool is_open() const { return m_status.is_open() && m_stat.is_open(); }

    // How often it gave up the processor to wait, as a sleep does; spinning never does.
    std::uint64_t waits() const {
        const std::string status = read(m_status);
        const std::string key = "\nvoluntary_ctxt_switches:";
        const auto at = status.find(key);
        return at == std::string::npos ? 0 : std::stoull(status.substr(at + key.size()));
    }

    // Its processor time, user and system. Parsed by hand: a stream's first use could need a
    // descriptor under UBSan.
    std::chrono::milliseconds processor_time() const {
        // The fields after the name in parentheses; the times are the 12th and 13th of them.
        const std::string stat = read(m_stat);
        std::uint64_t ticks = 0;
        auto space = stat.rfind(')');
        for (int field = 0; field < 13 && space != std::string::npos; ++field) {
            space = stat.find(' ', space + 1);
            if (field >= 11 && space != std::string::npos)
                ticks += std::strtoull(stat.c_str() + space + 1, nullptr, 10);
        }
        return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
    }

  private:
    static std::string path(pid_t thread, const char* file) {
        return "/proc/self/task/" + std::to_string(thread) + "/" + file;
    }

    static std::string read(const base::UniqueFd& file) {
        char buffer[4096];
        const ssize_t got = ::pread(file.get(), buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

    base::UniqueFd m_status, m_stat;
};

// What the thread did from the moment a Rest was made until it had waited twice more or had spent
// 200 ms of processor time, whichever came first. Two waits, since the first may be one the thread
// had begun before the watch; the second follows a call that failed. A loop that spins waits no more
// and burns the processor instead; on a busy machine it only takes longer to get there.
class Rest {
  public:
    explicit Rest(const ThreadCounts& thread)
        : m_thread(thread), m_waits_before(thread.waits()), m_time_before(thread.processor_time()) {}

    // Watches the thread until one of the two happens; a minute at the most, for a thread that
    // neither waits nor runs.
    void watch() {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!m_rested && m_spent < 200ms && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
            m_rested = m_thread.waits() >= m_waits_before + 2;
            m_spent = m_thread.processor_time() - m_time_before;
        }
    }

    bool rested() const { return m_rested; }
    std::chrono::milliseconds spent() const { return m_spent; }

  private:
    const ThreadCounts& m_thread;
    std::uint64_t m_waits_before;
    std::chrono::milliseconds m_time_before;
    bool m_rested = false;
    std::chrono::milliseconds m_spent{0};
};

} // namespace quillory::test_support
