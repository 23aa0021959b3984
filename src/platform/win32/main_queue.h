#pragma once

// The one ordered way onto the main thread. Work handed over from any thread, the main thread included,
// runs from the main thread's message loop in hand-over order: a message-only window drains one FIFO,
// so nothing handed over later can overtake what came earlier. Modal loops (a dialog, a message box)
// dispatch its messages too, so the queue keeps moving while one is open.

#include "base/result.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quillory::platform::win32 {

class MainQueue {
  public:
    // Main thread: its messages go to the thread that makes the queue.
    static base::Result<std::unique_ptr<MainQueue>> create();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Any thread. False, with the work dropped, once the queue is closed.
    bool post(std::function<void()> work);

    // Main thread, when the loop has ended: later work is refused and queued work is dropped.
    void close();

  private:
    explicit MainQueue(HWND window) : m_window(window) {}
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drain();

    HWND m_window;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_wake_pending = false; // a wake message or the resume timer is on its way
    bool m_closed = false;
};

} // namespace quillory::platform::win32
