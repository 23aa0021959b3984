// The native dialogs on a screen (a virtual one, see on_screen.sh): a worker asks, the dialog shows on
// the main thread, a user answers it with the keyboard, found by its title with xdotool (answer_dialogs.sh).

#include "platform/win32/file_dialogs.h"
#include "platform/win32/main_window.h"
#include "platform/win32/win32_platform.h"

#include "message_loop.h"
#include "test_window_options.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

using namespace quillory;
using namespace quillory::platform;
using namespace quillory::platform::win32;
using test_support::pump_until;

namespace {

// Asks answer_dialogs.sh, which runs this program, to play the user: it finds the dialog by its title
// and runs the steps with xdotool until the asking thread has its answer. The request is written whole
// under another name and renamed into place, so the script never reads half of one.
void answer_dialog(const std::string& title, const std::vector<std::string>& steps,
                   const std::atomic<bool>& answered) {
    const char* request = std::getenv("QUILLORY_DIALOG_REQUEST");
    ASSERT_NE(request, nullptr) << "run this test through answer_dialogs.sh";
    std::filesystem::path request_file(request);
    auto partial = request_file;
    partial += ".partial";
    {
        std::ofstream file(partial, std::ios::binary);
        file << title << '\n';
        for (const auto& step : steps)
            file << step << '\n';
    }
    std::filesystem::rename(partial, request_file);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!answered && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::filesystem::remove(request_file);
    if (!answered)
        ADD_FAILURE() << "the " << title << " dialog took none of the answers";
}

struct DialogRun {
    std::optional<std::filesystem::path> chosen;
    bool answered = false;
};

// This thread stands in for the program's main thread and runs its message loop while a worker asks,
// with the program's main window open if asked for (over the runtime with_stand_in_runtime.sh installs).
DialogRun run_with_dialog(const std::function<std::optional<std::filesystem::path>(Win32Platform&)>& ask,
                          const std::function<void(const std::atomic<bool>& answered)>& user,
                          bool with_main_window = false) {
    EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    DialogRun run;
    {
        Win32Platform platform;
        if (with_main_window) {
            auto made = platform.create_main_window(test_support::test_window_options());
            EXPECT_TRUE(made) << made.error().text;
        }
        std::atomic<bool> answered = false;
        std::thread worker([&] {
            run.chosen = ask(platform);
            answered = true;
        });
        std::thread person(user, std::cref(answered));
        run.answered = pump_until([&] { return answered.load(); }, std::chrono::seconds(300));
        person.join();
        if (!run.answered) {
            // The worker still waits inside a dialog nobody can close, so the test cannot end normally.
            std::fprintf(stderr, "a dialog was left open and unanswered\n");
            std::_Exit(1);
        }
        worker.join();
        if (HWND main_window = FindWindowW(main_window_class, nullptr)) {
            // Closed as the user closes it, which ends the loop; the next run's loop starts afresh.
            SendMessageW(main_window, WM_CLOSE, 0, 0);
            MSG quit;
            PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        }
    }
    CoUninitialize();
    return run;
}

std::filesystem::path scratch_folder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("quillory-dialogs-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace

TEST(FileDialogs, TheSaveDialogProposesTheNameAndAnswersThePathTheUserTyped) {
    auto folder = scratch_folder();
    auto target = folder / "typed name.mp4";
    auto typed = run_with_dialog(
        [](Win32Platform& platform) { return platform.choose_save_file("clip.mp4"); },
        [&](const std::atomic<bool>& answered) {
            answer_dialog("Save",
                          {"key End shift+Home", "type --delay 5 '" + target.string() + "'", "key Return"},
                          answered);
        });
    EXPECT_TRUE(typed.answered);
    EXPECT_EQ(typed.chosen, target);

    auto proposed = run_with_dialog(
        [](Win32Platform& platform) { return platform.choose_save_file("clip.mp4"); },
        [&](const std::atomic<bool>& answered) { answer_dialog("Save", {"key Return"}, answered); });
    ASSERT_TRUE(proposed.chosen);
    EXPECT_EQ(proposed.chosen->filename(), "clip.mp4");
    std::filesystem::remove_all(folder);
}

namespace {

HWND find_thread_window(DWORD thread, const std::function<bool(HWND)>& wanted) {
    struct Search {
        const std::function<bool(HWND)>* wanted;
        HWND found = nullptr;
    } search{&wanted};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
            auto* state = reinterpret_cast<Search*>(data);
            if (!IsWindowVisible(window) || !(*state->wanted)(window))
                return TRUE;
            state->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring window_text(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// The edit box that holds the text.
HWND edit_with_text(HWND parent, const std::wstring& text) {
    std::pair<const std::wstring*, HWND> search{&text, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* state = reinterpret_cast<std::pair<const std::wstring*, HWND>*>(data);
            wchar_t type[32] = {};
            GetClassNameW(child, type, 32);
            if (_wcsicmp(type, L"Edit") != 0 || window_text(child) != *state->first)
                return TRUE;
            state->second = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// Waits, while the dialog is unanswered, for a window of the main thread.
HWND wait_for_window(DWORD thread, const std::atomic<bool>& answered,
                     const std::function<bool(HWND)>& wanted) {
    for (;;) {
        if (HWND window = find_thread_window(thread, wanted))
            return window;
        if (answered)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

} // namespace

// Asked for a file that is there already, the save dialog asks before it gives its path; "No" leaves
// the dialog up to choose again. The dialog's own controls are worked from this process, so that no key
// meant for one window can land in the other.
TEST(FileDialogs, TheSaveDialogAsksBeforeItAnswersAFileThatIsThere) {
    auto folder = scratch_folder();
    const auto taken = folder / "taken.mp4";
    std::ofstream(taken) << "an earlier clip";
    const DWORD main_thread = GetCurrentThreadId();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "replace" : "keep");
        auto run = run_with_dialog(
            [](Win32Platform& platform) { return platform.choose_save_file("clip.mp4"); },
            [&](const std::atomic<bool>& answered) {
                HWND dialog = wait_for_window(main_thread, answered, [](HWND window) {
                    return window_text(window) == L"Save" && GetWindow(window, GW_OWNER) == nullptr &&
                           edit_with_text(window, L"clip.mp4") != nullptr;
                });
                ASSERT_NE(dialog, nullptr) << "no Save dialog showed";
                SendMessageW(edit_with_text(dialog, L"clip.mp4"), WM_SETTEXT, 0,
                             reinterpret_cast<LPARAM>(taken.c_str()));
                press(dialog, IDOK);
                HWND box = wait_for_window(main_thread, answered, [&](HWND window) {
                    return GetWindow(window, GW_OWNER) == dialog && GetDlgItem(window, IDYES) != nullptr;
                });
                ASSERT_NE(box, nullptr) << "the dialog answered without asking";
                press(box, answer);
                if (answer == IDNO) {
                    // Still up, and once the question is gone, cancelled.
                    while (IsWindow(box) && !answered)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    EXPECT_TRUE(IsWindowVisible(dialog)) << "\"No\" took the dialog down";
                    press(dialog, IDCANCEL);
                }
            });
        EXPECT_TRUE(run.answered);
        EXPECT_EQ(run.chosen, answer == IDYES ? std::optional(taken) : std::nullopt);
    }
    std::filesystem::remove_all(folder);
}

TEST(FileDialogs, TheOpenDialogAnswersTheChosenFileAndNothingWhenCancelled) {
    auto folder = scratch_folder();
    auto video = folder / "take 1.MP4";
    std::ofstream(video) << "video";
    FileFilter filter{"Video", {"mp4", "mov", "m4v", "webm", "mkv", "avi"}};
    auto chosen = run_with_dialog(
        [&](Win32Platform& platform) { return platform.choose_open_file(filter); },
        [&](const std::atomic<bool>& answered) {
            answer_dialog("Open",
                          {"key End shift+Home", "type --delay 5 '" + video.string() + "'", "key Return"},
                          answered);
        });
    EXPECT_EQ(chosen.chosen, video);

    auto cancelled = run_with_dialog(
        [&](Win32Platform& platform) { return platform.choose_open_file(filter); },
        [&](const std::atomic<bool>& answered) { answer_dialog("Open", {"key Escape"}, answered); });
    EXPECT_TRUE(cancelled.answered);
    EXPECT_EQ(cancelled.chosen, std::nullopt);
    std::filesystem::remove_all(folder);
}

// What the main window does as it closes: a dialog still shown closes, and its worker gets nothing.
TEST(FileDialogs, ClosingThemAnswersTheWaitingWorkerWithNothing) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        auto queue = MainQueue::create();
        ASSERT_TRUE(queue) << queue.error().text;
        FileDialogs dialogs(**queue, []() -> HWND { return nullptr; });
        std::atomic<bool> answered = false;
        std::optional<std::filesystem::path> chosen = "not answered";
        std::thread worker([&] {
            chosen = dialogs.choose_save_file("clip.mp4");
            answered = true;
        });
        // The dialog's modal loop runs the queue's work, as it would while the window closes.
        std::atomic<bool> shown = false;
        std::thread closer([&] {
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (FindWindowW(nullptr, L"Save") == nullptr && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shown = FindWindowW(nullptr, L"Save") != nullptr;
            (*queue)->post([&] { dialogs.close_all(); });
        });
        bool ended = pump_until([&] { return answered.load(); }, std::chrono::seconds(180));
        closer.join();
        if (!ended) {
            std::fprintf(stderr, "the dialog stayed open after close_all\n");
            std::_Exit(1);
        }
        worker.join();
        EXPECT_TRUE(shown) << "the Save dialog never showed";
        EXPECT_EQ(chosen, std::nullopt);
    }
    CoUninitialize();
}

// With the main window open, each dialog is the window's own: it stays above it, and the window takes no
// input until the dialog is answered.
TEST(FileDialogs, TheMainWindowOwnsTheDialogAndWaitsForItsAnswer) {
    const DWORD main_thread = GetCurrentThreadId();
    struct Ask {
        const char* title;
        std::function<std::optional<std::filesystem::path>(Win32Platform&)> ask;
    };
    const Ask asks[] = {
        {"Save", [](Win32Platform& platform) { return platform.choose_save_file("clip.mp4"); }},
        {"Open",
         [](Win32Platform& platform) {
             return platform.choose_open_file({"Video", {"mp4"}});
         }},
    };
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.title);
        std::wstring title(ask.title, ask.title + std::strlen(ask.title));
        HWND main_window = nullptr;
        HWND owner = nullptr;
        bool window_enabled_meanwhile = true;
        auto run = run_with_dialog(
            ask.ask,
            [&](const std::atomic<bool>& answered) {
                HWND dialog = wait_for_window(main_thread, answered,
                                              [&](HWND window) { return window_text(window) == title; });
                ASSERT_NE(dialog, nullptr) << "no dialog showed";
                main_window = FindWindowW(main_window_class, nullptr);
                owner = GetWindow(dialog, GW_OWNER);
                window_enabled_meanwhile = IsWindowEnabled(main_window);
                press(dialog, IDCANCEL);
            },
            true);
        EXPECT_TRUE(run.answered);
        EXPECT_EQ(run.chosen, std::nullopt);
        ASSERT_NE(main_window, nullptr) << "the main window did not open";
        EXPECT_EQ(owner, main_window);
        EXPECT_FALSE(window_enabled_meanwhile) << "the main window took input while its dialog was up";
    }
}
