/*
 * Runs posted tasks on a fixed set of threads that share one queue, one mutex and one condition
 * variable. Tasks are taken in the order posted. Stopping only raises a flag, and the destructor
 * then joins the threads.
 */
#include "shell/task_pool.h"

#include <cstdlib>

namespace quillory::shell {

TaskPool::TaskPool(unsigned thread_count) {
    for (unsigned i = 0; i < thread_count; ++i) {
        // At start-up, before any window: a program that cannot make its workers can serve no task.
        if (!m_threads.start([this] { work(); }))
            std::abort();
    }
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_threads.join_all();
}

void TaskPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_changed.notify_one();
}

void TaskPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            // The wait ended with nothing queued, so the pool is stopping; tasks still queued are
            // run first.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run without the lock, so other workers can take tasks meanwhile.
        task();
    }
}

} // namespace quillory::shell
