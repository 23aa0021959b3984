#pragma once

// The one ordered way onto the main thread. Work handed over from any thread, the main thread included,
// runs on the GLib main context in hand-over order: a single idle source drains one FIFO, so nothing
// handed over later can overtake what came earlier (g_main_context_invoke would run inline on the main
// thread and jump the queue).

#include <deque>
#include <functional>
#include <mutex>

#include <glib.h>

namespace quillory::platform::gtk {

class MainQueue {
  public:
    explicit MainQueue(GMainContext* context = nullptr);
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Any thread. False, with the work dropped, once the queue is closed.
    bool post(std::function<void()> work);

    // Main thread, when the loop has ended: later work is refused and queued work is dropped.
    void close();

  private:
    static gboolean drain(gpointer self);

    GMainContext* m_context;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    GSource* m_source = nullptr; // the idle source while one is attached
    bool m_closed = false;
};

} // namespace quillory::platform::gtk
