#pragma once

// A small pool of worker threads for task commands. Tasks may run at once and finish in any order.
// Workers are detached from the program's end: the process ends without waiting for them.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory_lib {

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
    std::vector<std::thread> m_threads;
};

} // namespace quillory_lib
