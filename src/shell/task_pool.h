#pragma once

// A small pool of worker threads for task commands. Tasks may run at once and finish in any order.
// The program ends without waiting for its workers; a pool that goes first finishes its tasks.

#include "base/thread_group.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace quillory::shell {

class TaskPool {
  public:
    explicit TaskPool(unsigned thread_count);
    // Waits for the queued and running tasks, then stops the workers.
    ~TaskPool();

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task);

  private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    base::ThreadGroup m_threads; // last: the workers use everything above
};

} // namespace quillory::shell
