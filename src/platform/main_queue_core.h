#pragma once

// The one ordered way onto the main thread, less the wake-up that each backend has of its own. Work
// handed over from any thread, the main thread included, waits in one FIFO; the main thread runs it in
// hand-over order a turn at a time, so nothing handed over later can overtake what came earlier, and a
// flood of work cannot keep the window from repainting and handling input. A backend derives from it
// and says how the main thread is asked for a turn.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace quillory::platform {

// One turn runs work for at most this long, then lets the window repaint and handle input.
inline constexpr std::chrono::steady_clock::duration turn_budget = std::chrono::milliseconds(8);

class MainQueueCore {
  public:
    MainQueueCore(const MainQueueCore&) = delete;
    MainQueueCore& operator=(const MainQueueCore&) = delete;

    // Any thread. False, with the work dropped, once the queue is closed.
    bool post(std::function<void()> work);

    // Main thread, when the loop has ended: later work is refused and queued work is dropped.
    void close();

  protected:
    enum class TurnEnd {
        idle,         // nothing is left (or the queue is closed): the next hand-over asks for a turn
        budget_spent, // work is left: the backend brings the next turn about, and hand-overs ask nothing
    };

    explicit MainQueueCore(std::chrono::steady_clock::duration budget = turn_budget) : m_budget(budget) {}
    virtual ~MainQueueCore() = default;

    // Main thread, as a turn that was asked for begins: what is handed over from now on asks for a turn
    // of its own, so that work which runs a modal loop (a dialog) sees the queue drained from inside it.
    void turn_begins();

    // Main thread. Runs queued work in hand-over order, at least one piece and then more while the
    // budget lasts.
    TurnEnd run_turn();

    // For a backend's own state that its wake and went_idle share.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

  private:
    // Under the lock, when work arrives and no turn has been asked for since the last began (or went
    // idle): asks the main thread for one. False when the ask could not go out; the next hand-over
    // tries again.
    virtual bool wake() = 0;
    // Under the lock, when a turn ends with nothing left.
    virtual void went_idle() {}

    const std::chrono::steady_clock::duration m_budget;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_turn_asked = false; // a wake is on its way, or a turn is running that will go on
    bool m_closed = false;
};

} // namespace quillory::platform
