#include "platform/win32/main_queue.h"

#include "base/os_error.h"

namespace quillory::platform::win32 {

namespace {

constexpr UINT wake_message = WM_APP + 1;
constexpr UINT_PTR resume_timer = 1;
constexpr wchar_t window_class[] = L"QuilloryMainQueue";

} // namespace

base::Result<std::unique_ptr<MainQueue>> MainQueue::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_type{};
    window_type.cbSize = sizeof window_type;
    window_type.lpfnWndProc = &MainQueue::window_procedure;
    window_type.hInstance = instance;
    window_type.lpszClassName = window_class;
    if (RegisterClassExW(&window_type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return base::windows_error();
    HWND window =
        CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window == nullptr)
        return base::windows_error();
    std::unique_ptr<MainQueue> queue(new MainQueue(window));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(queue.get()));
    return queue;
}

MainQueue::~MainQueue() {
    close();
    DestroyWindow(m_window);
}

// One wake message at a time, so a flood cannot fill the thread's message queue (it holds 10,000).
// When the queue is full of other messages, the next hand-over tries again.
bool MainQueue::wake() {
    return PostMessageW(m_window, wake_message, 0, 0) != 0;
}

LRESULT CALLBACK MainQueue::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* queue = reinterpret_cast<MainQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr && (message == wake_message || (message == WM_TIMER && wparam == resume_timer))) {
        queue->drain();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void MainQueue::drain() {
    KillTimer(m_window, resume_timer);
    turn_begins();
    // A timer message comes only when input and painting are done, unlike a posted one.
    if (run_turn() == TurnEnd::budget_spent)
        SetTimer(m_window, resume_timer, USER_TIMER_MINIMUM, nullptr);
}

} // namespace quillory::platform::win32
