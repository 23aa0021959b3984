#include "platform/win32/single_instance.h"

#include "base/os_error.h"
#include "base/text_win32.h"
#include "config/product.h"
#include "platform/win32/app_user_model_id.h"
#include "platform/win32/bring_forward.h"
#include "platform/win32/main_window_class.h"

#include <chrono>
#include <utility>

namespace quillory::platform::win32 {

namespace {

// What a window that took the hand-over answers; DefWindowProc's 0 means it did not.
constexpr LRESULT hand_over_done = 1;

// The running copy may be busy making its window, or ending, which lets go of the mutex once its exit
// handler has run.
constexpr auto turn_timeout = std::chrono::seconds(25);
constexpr DWORD answer_timeout_ms = 10000;
constexpr DWORD mutex_look_ms = 100;

// The instance whose answer_with decides the hand-overs of this process; main thread only.
const SingleInstance* answering = nullptr;

UINT hand_over_message() {
    static const UINT message =
        RegisterWindowMessageW(base::wide_from_utf8(std::string(config::identifier) + ".hand-over").c_str());
    return message;
}

bool hand_over_to(HWND window) {
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0)
        return false;
    // A start the user just made may take the foreground, and so may pass it on to the copy it asks.
    AllowSetForegroundWindow(process);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, hand_over_message(), 0, 0, SMTO_ABORTIFHUNG, answer_timeout_ms,
                            &answer) == 0)
        return false;
    return static_cast<LRESULT>(answer) == hand_over_done;
}

} // namespace

base::Result<SingleInstance> SingleInstance::claim(const std::string& identifier) {
    // Should Windows refuse, the taskbar groups by the program's path instead.
    (void)set_app_user_model_id();
    auto name = L"Local\\" + base::wide_from_utf8(identifier);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (mutex == nullptr)
        return base::windows_error();
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return SingleInstance(Outcome::first, mutex);

    // Another copy holds it: hand over to its window once there is one, or take the mutex when that copy
    // ends (abandoned, if it crashed).
    auto deadline = std::chrono::steady_clock::now() + turn_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = FindWindowW(main_window_class, nullptr);
            window != nullptr && hand_over_to(window)) {
            CloseHandle(mutex);
            return SingleInstance(Outcome::handed_over, nullptr);
        }
        switch (WaitForSingleObject(mutex, mutex_look_ms)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            return SingleInstance(Outcome::first, mutex);
        case WAIT_TIMEOUT:
            break;
        default: {
            auto error = base::windows_error();
            CloseHandle(mutex);
            return error;
        }
        }
    }
    CloseHandle(mutex);
    return base::Error{"Quillory is running already but neither shows its window nor ends"};
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : platform::SingleInstance(other), m_mutex(std::exchange(other.m_mutex, nullptr)),
      m_present(std::move(other.m_present)) {
    if (answering == &other)
        answering = this;
}

SingleInstance::~SingleInstance() {
    if (answering == this)
        answering = nullptr;
    let_go();
}

void SingleInstance::answer_with(std::function<bool(const ActivationToken&)> present) {
    m_present = std::move(present);
    answering = this;
}

void SingleInstance::let_go() {
    if (m_mutex == nullptr)
        return;
    // Released before it is closed: a start already waiting on it takes it over at once.
    ReleaseMutex(m_mutex);
    CloseHandle(std::exchange(m_mutex, nullptr));
}

std::optional<LRESULT> answer_hand_over(HWND window, UINT message) {
    if (message == 0 || message != hand_over_message())
        return std::nullopt;
    // Ending: the later start waits its turn for the mutex instead.
    if (answering != nullptr && answering->m_present && !answering->m_present(ActivationToken{}))
        return 0;
    bring_forward(window);
    return hand_over_done;
}

} // namespace quillory::platform::win32
