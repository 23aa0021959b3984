#include "platform/win32/main_queue.h"

#include "base/os_error.h"

#include <chrono>
#include <utility>

namespace quillory::platform::win32 {

namespace {

constexpr UINT wake_message = WM_APP + 1;
constexpr UINT_PTR resume_timer = 1;
constexpr wchar_t window_class[] = L"QuilloryMainQueue";

// One turn runs work for at most this long, so a flood of callbacks cannot keep the window from
// repainting and handling input.
constexpr auto turn_budget = std::chrono::milliseconds(8);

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

bool MainQueue::post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_work.push_back(std::move(work));
    // One wake message at a time, so a flood cannot fill the thread's message queue (it holds 10,000).
    // When the queue is full of other messages, the next hand-over tries again.
    if (!m_wake_pending)
        m_wake_pending = PostMessageW(m_window, wake_message, 0, 0) != 0;
    return true;
}

void MainQueue::close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_work);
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
    {
        // Work that runs a modal loop (a dialog) drains the queue again from inside it; what is handed
        // over meanwhile needs a wake of its own.
        std::lock_guard lock(m_mutex);
        m_wake_pending = false;
    }
    auto deadline = std::chrono::steady_clock::now() + turn_budget;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty() || m_closed)
                return;
            if (std::chrono::steady_clock::now() >= deadline) {
                // A timer message comes only when input and painting are done, unlike a posted one.
                m_wake_pending = true;
                SetTimer(m_window, resume_timer, USER_TIMER_MINIMUM, nullptr);
                return;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

} // namespace quillory::platform::win32
