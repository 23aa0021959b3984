#pragma once

// The one owner of the threads a feature starts (engine jobs, connections, listeners, the download,
// workers): every thread started through a group is joined by it, at the latest when the group goes,
// so none outlives the state it uses. Finished threads are joined as new ones start, so a long run
// does not pile them up. Any thread may start threads; joining is for a thread outside the group.

#include "base/result.h"

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillory::base {

class ThreadGroup {
  public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup() { join_all(); }

    // Any thread. Runs the work (which may be move-only) on a new thread; the system's text when no
    // thread can be made, and the work is then dropped unrun.
    template <typename Work> Result<void> start(Work work) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        join_finished();
        std::lock_guard lock(m_mutex);
        try {
            m_members.push_back({std::thread([work = std::move(work), finished]() mutable {
                                     work();
                                     finished->store(true);
                                 }),
                                 finished});
        } catch (const std::system_error& failure) {
            return Error{failure.code().message()};
        }
        return {};
    }

    // Threads started and not yet finished with their work.
    std::size_t running() const;

    // Waits for every thread of the group, those started meanwhile included.
    void join_all();

  private:
    void join_finished();

    struct Member {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    mutable std::mutex m_mutex;
    std::list<Member> m_members;
};

} // namespace quillory::base
