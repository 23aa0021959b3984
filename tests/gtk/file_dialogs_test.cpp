// The native dialogs in a real window (run on a virtual screen, see e2e/headless.sh): a worker asks,
// the dialog shows on the main thread, a user answers it with the keyboard.

#include "platform/gtk/gtk_platform.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

using namespace quillory_lib;
using namespace quillory_lib::platform;

namespace {

bool dialog_shown(const std::string& title) {
    return std::system(("xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1").c_str()) ==
           0;
}

// Waits for a window with that title. xdotool's searches can miss a window while others come and go, so
// only a search that finds it counts.
bool wait_for_dialog(const std::string& title) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (dialog_shown(title))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Types into the dialog, as a user would, until the asking thread has its answer: one xdotool command a
// step. On a busy machine the keys can reach the dialog before it is ready for them, so while no answer
// has come a while later, the steps are tried again.
void answer_dialog(const std::string& title, std::initializer_list<std::string> steps,
                   const std::atomic<bool>& answered) {
    // Typing goes on regardless: a dialog that a search missed may still take the keys.
    wait_for_dialog(title);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!answered && std::chrono::steady_clock::now() < give_up) {
        std::string activate = "xdotool search --onlyvisible --name '^" + title + "$' windowactivate --sync";
        if (std::system((activate + " >/dev/null 2>&1").c_str()) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A step that fails (the dialog lost its focus, say) is tried again with the others.
        for (const auto& step : steps)
            if (std::system(("xdotool " + step + " >/dev/null 2>&1").c_str()) != 0)
                break;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A dialog nobody could answer would hold its test until the time-out; say so and let it go.
    if (!answered) {
        ADD_FAILURE() << "the " << title << " dialog took none of the answers";
        EXPECT_EQ(std::system(("xdotool search --onlyvisible --name '^" + title +
                               "$' windowactivate --sync key Escape")
                                  .c_str()),
                  0);
    }
}

// Main thread. Destroys the main window outright: a modal dialog's grab would hold back a close request.
void close_main_window() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title != nullptr && std::string(title) == "Quillory")
            gtk_widget_destroy(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
}

struct DialogRun {
    std::optional<std::filesystem::path> chosen;
    bool answered = false;
};

// Runs the loop with a main window; the worker asks, the user answers, then the window closes.
DialogRun run_with_dialog(const std::function<std::optional<std::filesystem::path>(GtkPlatform&)>& ask,
                          const std::function<void(const std::atomic<bool>& answered)>& user,
                          bool close_while_open = false) {
    auto folder = std::filesystem::temp_directory_path() / ("quillory-dialogs-" + std::to_string(getpid()));
    GtkPlatformOptions options;
    options.web_data_folder = folder / "data";
    options.web_cache_folder = folder / "cache";
    GtkPlatform platform(options);
    DialogRun run;
    std::atomic<bool> answered = false; // the person watches it while the worker waits
    std::thread worker, person;
    auto result = platform.run(
        [&]() -> base::Result<void> {
            MainWindowOptions window;
            window.url = "about:blank";
            window.allow_navigation = [](const std::string&) { return true; };
            window.allow_new_window = [](const std::string&) { return false; };
            window.download_destination = [](const DownloadStart&) { return std::nullopt; };
            window.download_finished = [](Window&, bool, const auto&) {};
            if (auto made = platform.create_main_window(std::move(window)); !made)
                return made;
            worker = std::thread([&] {
                run.chosen = ask(platform);
                answered = true;
                if (!close_while_open)
                    platform.post_to_main(close_main_window);
            });
            person = std::thread(user, std::cref(answered));
            return {};
        },
        [] {});
    EXPECT_TRUE(result);
    person.join();
    worker.join();
    run.answered = answered;
    std::filesystem::remove_all(folder);
    return run;
}

} // namespace

TEST(FileDialogs, TheSaveDialogProposesTheNameAndAnswersThePathTheUserTyped) {
    auto target = std::filesystem::temp_directory_path() / "quillory-dialog-save.mp4";
    auto run = run_with_dialog([](GtkPlatform& platform) { return platform.choose_save_file("clip.mp4"); },
                               [&](const std::atomic<bool>& answered) {
                                   answer_dialog("Save",
                                                 {"key ctrl+a", "type --delay 5 '" + target.string() + "'",
                                                  "sleep 0.5", "key Return"},
                                                 answered);
                               });
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(run.chosen, target);
}

TEST(FileDialogs, TheOpenDialogAnswersTheChosenFileAndNothingWhenCancelled) {
    auto video = std::filesystem::temp_directory_path() / "quillory-dialog-open.mp4";
    {
        std::FILE* file = std::fopen(video.c_str(), "w");
        std::fclose(file);
    }
    FileFilter filter{"Video", {"mp4", "mov", "m4v", "webm", "mkv", "avi"}};
    auto chosen = run_with_dialog([&](GtkPlatform& platform) { return platform.choose_open_file(filter); },
                                  [&](const std::atomic<bool>& answered) {
                                      answer_dialog("Open",
                                                    {"key ctrl+l", "key ctrl+a",
                                                     "type --delay 5 '" + video.string() + "'", "sleep 0.5",
                                                     "key Return"},
                                                    answered);
                                  });
    EXPECT_EQ(chosen.chosen, video);

    auto cancelled = run_with_dialog(
        [&](GtkPlatform& platform) { return platform.choose_open_file(filter); },
        [&](const std::atomic<bool>& answered) { answer_dialog("Open", {"key Escape"}, answered); });
    EXPECT_TRUE(cancelled.answered);
    EXPECT_EQ(cancelled.chosen, std::nullopt);
    std::filesystem::remove(video);
}

TEST(FileDialogs, ClosingTheMainWindowAnswersAWaitingDialogWithNothing) {
    std::atomic<GtkPlatform*> shown_on = nullptr;
    auto run = run_with_dialog(
        [&](GtkPlatform& platform) {
            shown_on = &platform;
            return platform.choose_save_file("clip.mp4");
        },
        [&](const std::atomic<bool>&) {
            ASSERT_TRUE(wait_for_dialog("Save"));
            shown_on.load()->post_to_main(close_main_window);
        },
        true);
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(run.chosen, std::nullopt);
}
