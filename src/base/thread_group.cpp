/*
 * Joins threads by moving their entries out of the shared list under the mutex and joining them
 * once it is released, so a thread being waited for can still take the lock to start another.
 */
#include "base/thread_group.h"

namespace quillory::base {

std::size_t ThreadGroup::running() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& member : m_members)
        count += member.finished->load() ? 0 : 1;
    return count;
}

void ThreadGroup::join_all() {
    // A joined thread may have added members meanwhile, so the list is taken again until a swap
    // brings back nothing.
    for (;;) {
        std::list<Member> members;
        {
            std::lock_guard lock(m_mutex);
            members.swap(m_members);
        }
        if (members.empty())
            return;
        for (auto& member : members)
            member.thread.join();
    }
}

void ThreadGroup::join_finished() {
    std::list<Member> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto member = m_members.begin(); member != m_members.end();) {
            // Taken before the splice, which moves the node into the other list and would lead the
            // walk there.
            auto next = std::next(member);
            if (member->finished->load())
                finished.splice(finished.end(), m_members, member);
            member = next;
        }
    }
    // Outside the lock: each has only its return left to run, but others may start threads meanwhile.
    for (auto& member : finished)
        member.thread.join();
}

} // namespace quillory::base
