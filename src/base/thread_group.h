#pragma once

// Threads that a feature starts and must not outlive it: the group joins them all when it goes, and
// joins finished ones as new ones start so they do not pile up.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace quillory_lib::base {

class ThreadGroup {
  public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup();

    // Any thread. The work may be move-only.
    template <typename Work> void start(Work work) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(m_mutex);
        join_finished();
        m_members.push_back({std::thread([work = std::move(work), finished]() mutable {
                                 work();
                                 finished->store(true);
                             }),
                             finished});
    }

  private:
    // Under the lock.
    void join_finished();

    struct Member {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex m_mutex;
    std::list<Member> m_members;
};

} // namespace quillory_lib::base
