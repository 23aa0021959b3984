// One running copy on Windows: the real program started a second time hands over to the running
// copy's window and ends with 0; a start waiting on a copy that lets go runs instead; starts at the same
// moment give one copy; a copy that was killed leaves nothing that stops the next start.

#include "base/text_win32.h"
#include "config/product.h"
#include "message_loop.h"
#include "platform/win32/main_window.h"
#include "platform/win32/single_instance.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

using namespace quillory::platform::win32;
using test_support::pump_until;

namespace {

const std::string identifier(quillory::config::identifier);

struct Started {
    PROCESS_INFORMATION process{};
    ~Started() {
        if (process.hProcess != nullptr) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
    bool running() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD exit_code() const {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    void kill() {
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
};

void start(Started& started, const char* program) {
    std::wstring line = L"\"" + quillory::base::wide_from_utf8(program) + L"\"";
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &info,
                               &started.process))
        << GetLastError();
}

std::vector<HWND> main_windows() {
    std::vector<HWND> found;
    for (HWND window = nullptr;
         (window = FindWindowExW(nullptr, window, main_window_class, nullptr)) != nullptr;)
        found.push_back(window);
    return found;
}

// The running copy's window, as the test's own: it counts the hand-overs it is asked for, and answers
// them unless told to turn them down.
struct MainWindow {
    static inline int hand_overs = 0;
    static inline bool turns_down = false;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (auto answer = answer_hand_over(window, message)) {
            ++hand_overs;
            return turns_down ? 0 : *answer;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    MainWindow() {
        WNDCLASSW type{};
        type.lpfnWndProc = procedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = main_window_class;
        RegisterClassW(&type);
        window = CreateWindowW(main_window_class, L"Quillory", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr, type.hInstance, nullptr);
    }
    ~MainWindow() {
        DestroyWindow(window);
        UnregisterClassW(main_window_class, GetModuleHandleW(nullptr));
    }

    HWND window;
};

} // namespace

TEST(SingleInstance, ASecondStartOfTheProgramRestoresTheRunningWindowAndEndsWithZero) {
    auto first = SingleInstance::claim(identifier);
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_EQ(first->outcome(), SingleInstance::Outcome::first);
    MainWindow running;
    ASSERT_NE(running.window, nullptr);
    ShowWindow(running.window, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(running.window));
    MainWindow::hand_overs = 0;

    Started second;
    start(second, QUILLORY_PROGRAM);
    // The hand-over is answered by this thread's message loop, as the program's main thread answers it.
    ASSERT_TRUE(pump_until([&] { return !second.running(); })) << "the second start did not end";
    EXPECT_EQ(second.exit_code(), 0u);
    EXPECT_EQ(MainWindow::hand_overs, 1);
    EXPECT_FALSE(IsIconic(running.window));
    EXPECT_EQ(GetForegroundWindow(), running.window);
}

TEST(SingleInstance, AStartWaitingOnACopyThatLetsGoRunsInItsPlace) {
    auto first = SingleInstance::claim(identifier);
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_EQ(first->outcome(), SingleInstance::Outcome::first);
    auto running = std::make_unique<MainWindow>();
    ASSERT_NE(running->window, nullptr);
    // The start asks only once it holds the mutex's handle and waits on it.
    MainWindow::hand_overs = 0;
    MainWindow::turns_down = true;
    Started waiting;
    start(waiting, QUILLORY_RUNNING_COPY);
    bool asked = pump_until([&] { return MainWindow::hand_overs > 0 || !waiting.running(); });
    MainWindow::turns_down = false;
    ASSERT_TRUE(asked) << "the start neither asked nor ended";
    ASSERT_TRUE(waiting.running()) << "the start ended with " << waiting.exit_code();

    running.reset();
    first->let_go();
    ASSERT_TRUE(pump_until([&] { return !main_windows().empty() || !waiting.running(); }))
        << "the start neither showed its window nor ended";
    ASSERT_TRUE(waiting.running()) << "the start ended with " << waiting.exit_code();
    // It is the running copy now: the next start hands over to it.
    auto next = SingleInstance::claim(identifier);
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(next->outcome(), SingleInstance::Outcome::handed_over);
}

TEST(SingleInstance, TwoStartsAtTheSameMomentGiveOneCopy) {
    std::array<Started, 2> starts;
    for (auto& started : starts)
        start(started, QUILLORY_RUNNING_COPY);
    ASSERT_TRUE(pump_until([&] { return !starts[0].running() || !starts[1].running(); }))
        << "neither start ended";
    auto& gone = starts[0].running() ? starts[1] : starts[0];
    auto& stays = starts[0].running() ? starts[0] : starts[1];
    EXPECT_EQ(gone.exit_code(), 0u);
    EXPECT_TRUE(stays.running());
    EXPECT_EQ(main_windows().size(), 1u);
}

TEST(SingleInstance, ACopyThatWasKilledLeavesNothingThatStopsTheNextStart) {
    Started killed;
    start(killed, QUILLORY_RUNNING_COPY);
    ASSERT_TRUE(pump_until([] { return !main_windows().empty(); })) << "the first copy showed no window";
    // It holds the session's mutex named after the identifier.
    HANDLE held = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\dev.quillory.desktop");
    ASSERT_NE(held, nullptr);
    CloseHandle(held);
    killed.kill();

    auto next = SingleInstance::claim(identifier);
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(next->outcome(), SingleInstance::Outcome::first);
}

// Run where a WebView2 runtime (the stand-in) is installed, so the program shows its own window.
TEST(SingleInstanceWithRuntime, TheProgramsWindowComesForwardForASecondStartAndStaysTheOnlyOne) {
    Started first;
    start(first, QUILLORY_PROGRAM);
    ASSERT_TRUE(pump_until([&] { return !main_windows().empty() || !first.running(); }));
    ASSERT_TRUE(first.running()) << "the program ended with " << first.exit_code();
    HWND window = main_windows().front();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(pump_until([&] { return IsIconic(window) != FALSE; }));

    Started second;
    start(second, QUILLORY_PROGRAM);
    ASSERT_TRUE(pump_until([&] { return !second.running(); })) << "the second start did not end";
    EXPECT_EQ(second.exit_code(), 0u);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(main_windows(), std::vector<HWND>{window});
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);
}
