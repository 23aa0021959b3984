/*
 * Queues work under a mutex and runs it in turns limited by a time budget, with m_turn_asked
 * keeping posts from calling wake() again while a turn is already due.
 */
#include "platform/main_queue_core.h"

#include <utility>

namespace quillory::platform {

bool MainQueueCore::post(std::function<void()> work) {
    std::lock_guard guard(m_mutex);
    if (m_closed)
        return false;
    m_work.push_back(std::move(work));
    // When wake() returns false the flag stays false, so the next post asks again.
    if (!m_turn_asked)
        m_turn_asked = wake();
    return true;
}

void MainQueueCore::close() {
    // Dropped after the lock is let go: what the work holds may hand over more as it goes.
    std::deque<std::function<void()>> dropped;
    std::lock_guard guard(m_mutex);
    m_closed = true;
    dropped.swap(m_work);
}

void MainQueueCore::turn_begins() {
    std::lock_guard guard(m_mutex);
    m_turn_asked = false;
}

MainQueueCore::TurnEnd MainQueueCore::run_turn() {
    const auto deadline = std::chrono::steady_clock::now() + m_budget;
    for (bool first = true;; first = false) {
        std::function<void()> work;
        {
            std::lock_guard guard(m_mutex);
            if (m_work.empty() || m_closed) {
                m_turn_asked = false;
                went_idle();
                return TurnEnd::idle;
            }
            // The first item skips the deadline, so a turn with work always makes progress. With a
            // 5 ms budget and 3 ms items, two run and the check at 6 ms ends the turn.
            if (!first && std::chrono::steady_clock::now() >= deadline) {
                // Posts do not call wake() while this is true, so the caller has to see to the
                // next turn.
                m_turn_asked = true;
                return TurnEnd::budget_spent;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

} // namespace quillory::platform
