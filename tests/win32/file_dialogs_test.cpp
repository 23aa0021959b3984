// The native dialogs on a screen (run on a virtual one, see e2e/headless.sh): a worker asks, the dialog
// shows on the main thread, a user answers it with the keyboard, found by its title with xdotool.

#include "platform/win32/win32_platform.h"

#include "message_loop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

using namespace quillory_lib;
using namespace quillory_lib::platform;
using test_support::pump_until;

namespace {

// xdotool is a program of the machine outside Wine, which Wine starts as it is; a shell of the machine
// runs it, so its arguments are quoted as for that shell. Wine does not pass on such a program's exit
// status, so what xdotool printed is the answer: a search prints the windows it found.
std::string xdotool(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0))
        return {};
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::string shell_command = "exec " QUILLORY_XDOTOOL " " + arguments;
    std::wstring command_line =
        L"Z:/bin/sh -c \"" + std::wstring(shell_command.begin(), shell_command.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION started{};
    bool ran = CreateProcessW(L"Z:/bin/sh", command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &started);
    CloseHandle(write_end);
    std::string output;
    if (ran) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        // Ends when xdotool does; its own waits end within seconds.
        char buffer[256];
        DWORD size = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &size, nullptr) && size > 0)
            output.append(buffer, size);
    }
    CloseHandle(read_end);
    return output;
}

std::string window_named(const std::string& title) {
    return "search --onlyvisible --name '^" + title + "$'";
}

// Types into the dialog, as a user would (the screen has no window manager, so the dialog is given the
// keyboard directly), until the asking thread has its answer: the keys can reach the
// dialog before it is ready for them on a busy machine, so while no answer comes the steps are tried
// again.
void answer_dialog(const std::string& title, const std::vector<std::string>& steps,
                   const std::atomic<bool>& answered) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!answered && std::chrono::steady_clock::now() < give_up) {
        if (xdotool(window_named(title)).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // Wine may hand the focus on within the dialog before xdotool sees it arrive, so its own wait
        // for the focus is not trusted; the answer coming back is what counts.
        xdotool(window_named(title) + " windowfocus");
        for (const auto& step : steps)
            xdotool(step);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!answered)
        ADD_FAILURE() << "the " << title << " dialog took none of the answers";
}

struct DialogRun {
    std::optional<std::filesystem::path> chosen;
    bool answered = false;
};

// This thread stands in for the program's main thread and runs its message loop while a worker asks.
DialogRun run_with_dialog(const std::function<std::optional<std::filesystem::path>(Win32Platform&)>& ask,
                          const std::function<void(const std::atomic<bool>& answered)>& user) {
    EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    DialogRun run;
    {
        Win32Platform platform;
        std::atomic<bool> answered = false;
        std::thread worker([&] {
            run.chosen = ask(platform);
            answered = true;
        });
        std::thread person(user, std::cref(answered));
        run.answered = pump_until([&] { return answered.load(); }, std::chrono::seconds(300));
        person.join();
        if (!run.answered)
            std::_Exit(1); // the worker still waits inside a dialog nobody can close
        worker.join();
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
