#pragma once

// The one ordered way onto the main thread, woken through the main thread's message loop: a
// message-only window drains the FIFO, so nothing handed over later can overtake what came earlier.
// Modal loops (a dialog, a message box) dispatch its messages too, so the queue keeps moving while one
// is open.

#include "base/result.h"
#include "platform/main_queue_core.h"

#include <windows.h>

#include <memory>

namespace quillory::platform::win32 {

class MainQueue final : public MainQueueCore {
  public:
    // Main thread: its messages go to the thread that makes the queue.
    static base::Result<std::unique_ptr<MainQueue>> create();
    ~MainQueue() override;

  private:
    explicit MainQueue(HWND window) : m_window(window) {}
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    bool wake() override;
    void drain();

    HWND m_window;
};

} // namespace quillory::platform::win32
