#include "base/thread_group.h"

namespace quillory_lib::base {

ThreadGroup::~ThreadGroup() {
    for (auto& member : m_members)
        member.thread.join();
}

void ThreadGroup::join_finished() {
    for (auto member = m_members.begin(); member != m_members.end();) {
        if (member->finished->load()) {
            member->thread.join(); // it has only its return left to run
            member = m_members.erase(member);
        } else {
            ++member;
        }
    }
}

} // namespace quillory_lib::base
