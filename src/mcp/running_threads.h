#pragma once

// Counts the threads a state started, so that the state can wait for them before it goes away. Each
// thread holds the group by a shared pointer and calls done() as its last act on the state.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quillory_lib::mcp {

class RunningThreads {
  public:
    void add() {
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    void done() {
        std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running == 0; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_running = 0;
};

} // namespace quillory_lib::mcp
