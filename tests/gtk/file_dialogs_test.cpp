// The native dialogs in a real window (run on a virtual screen, see e2e/headless.sh): a worker asks,
// the dialog shows on the main thread, a user answers it with the keyboard.

#include "platform/gtk/gtk_platform.h"
#include "support/temp_folder.h"
#include "support/whole_file.h"
#include "x11_window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace quillory;
using namespace quillory::platform;
using namespace quillory::platform::gtk;

namespace {

using Clock = std::chrono::steady_clock;

// No wait in these tests is longer: a dialog that has not shown by then is not going to.
constexpr auto patience = std::chrono::seconds(30);

// A top-level window as the main thread sees it.
struct Toplevel {
    std::string title;
    unsigned long xid = 0; // 0 while it has no window on the screen
    bool mapped = false;
    bool active = false; // the window manager gave it the keyboard
};

// The main thread's top-level windows, or nothing when it did not answer by the deadline. The test asks
// GTK rather than searching the screen: a search by xdotool ends in BadWindow whenever any window on the
// screen goes while it walks the tree, as the last window's do just when the next dialog shows.
std::optional<std::vector<Toplevel>> toplevels(GtkPlatform& platform, Clock::time_point deadline) {
    auto promise = std::make_shared<std::promise<std::vector<Toplevel>>>();
    auto future = promise->get_future();
    platform.post_to_main([promise] {
        std::vector<Toplevel> found;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
            GtkWindow* window = GTK_WINDOW(item->data);
            const char* title = gtk_window_get_title(window);
            found.push_back({title != nullptr ? title : "", x11_window_id(GTK_WIDGET(window)),
                             gtk_widget_get_mapped(GTK_WIDGET(window)) != 0,
                             gtk_window_is_active(window) != 0});
        }
        g_list_free(windows);
        promise->set_value(std::move(found));
    });
    if (future.wait_until(deadline) != std::future_status::ready)
        return std::nullopt;
    try {
        return future.get();
    } catch (const std::future_error&) { // the loop had ended and dropped the question
        return std::nullopt;
    }
}

std::optional<Toplevel> find_shown(const std::vector<Toplevel>& windows, const std::string& title) {
    for (const auto& window : windows)
        if (window.title == title && window.mapped && window.xid != 0)
            return window;
    return std::nullopt;
}

std::string command_output(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe))
            output.append(chunk.data(), read);
        pclose(pipe);
    }
    return output;
}

// What a person needs to see why a dialog did not do its part: the windows as GTK and the screen have
// them, and a picture of the screen beside the test's log.
std::string what_the_screen_shows(GtkPlatform& platform) {
    std::ostringstream report;
    report << "GTK's top-level windows:";
    if (auto windows = toplevels(platform, Clock::now() + std::chrono::seconds(5))) {
        for (const auto& window : *windows)
            report << "\n  \"" << window.title << "\" window 0x" << std::hex << window.xid << std::dec
                   << (window.mapped ? " mapped" : " unmapped") << (window.active ? " active" : "");
    } else {
        report << " the main thread did not answer";
    }
    const char* folder = std::getenv("QUILLORY_TEST_LOG_DIR");
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    auto shot = std::filesystem::path(folder != nullptr ? folder : ".") /
                (std::string("file_dialogs-") + test->name() + ".png");
    std::string saved = command_output("import -window root '" + shot.string() + "'");
    report << "\nthe screen: " << (saved.empty() ? shot.string() : "not saved: " + saved);
    // The window manager's frames and GTK's helper windows have no name.
    report << "\nthe screen's named windows:\n"
           << command_output("xwininfo -root -tree | grep -v '(has no name)' | grep '\"'");
    return report.str();
}

// Waits until the dialog is on the screen with the keyboard, asking the window manager to hand it over
// when it has not; keys sent before that go wherever the focus was.
std::optional<Toplevel> wait_for_dialog(GtkPlatform& platform, const std::string& title,
                                        Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        auto windows = toplevels(platform, deadline);
        if (!windows)
            return std::nullopt;
        if (auto dialog = find_shown(*windows, title)) {
            if (dialog->active)
                return dialog;
            std::system(
                ("xdotool windowactivate " + std::to_string(dialog->xid) + " >/dev/null 2>&1").c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

// Main thread. Destroys the main window outright: a modal dialog's grab would hold back a close request.
void close_main_window() {
    GtkWidget* main_window = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title != nullptr && std::string(title) == "Quillory")
            main_window = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    // Not while walking the list: the dialogs and popups that go with the window would leave it dangling.
    if (main_window != nullptr)
        gtk_widget_destroy(main_window);
}

// Types into the dialog, as a user would, until the asking thread has its answer: one xdotool command a
// step, each sent to the window that has the keyboard. A dialog just shown can drop keys it gets while
// it settles, so while no answer has come a while later, the steps are tried again. A dialog that does
// not show, or takes none of the answers, fails the test and is closed with its window.
void answer_dialog(GtkPlatform& platform, const std::string& title, std::initializer_list<std::string> steps,
                   const std::atomic<bool>& answered) {
    auto deadline = Clock::now() + patience;
    bool shown = false;
    while (!answered && Clock::now() < deadline) {
        if (!wait_for_dialog(platform, title, deadline))
            break;
        shown = true;
        // A step that fails (the dialog lost its focus, say) is tried again with the others.
        for (const auto& step : steps)
            if (std::system(("xdotool " + step + " >/dev/null 2>&1").c_str()) != 0)
                break;
        auto tried_by = std::min(deadline, Clock::now() + std::chrono::seconds(10));
        while (!answered && Clock::now() < tried_by)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!answered) {
        ADD_FAILURE() << "the " << title
                      << (shown ? " dialog took none of the answers" : " dialog did not show") << " within "
                      << patience.count() << " s\n"
                      << what_the_screen_shows(platform);
        platform.post_to_main(close_main_window);
    }
}

struct DialogRun {
    std::optional<std::filesystem::path> chosen;
    bool answered = false;
};

// Runs the loop with a main window; the worker asks, the user answers, then the window closes.
DialogRun run_with_dialog(const std::function<std::optional<std::filesystem::path>(GtkPlatform&)>& ask,
                          const std::function<void(GtkPlatform&, const std::atomic<bool>& answered)>& user,
                          bool close_while_open = false) {
    // A folder for each window: the web view's processes outlive it and still write to the last one's.
    // What they write after it has gone is theirs to leave.
    const test_support::TempFolder folder("dialogs");
    GtkPlatformOptions options;
    options.web_data_folder = folder.path() / "data";
    options.web_cache_folder = folder.path() / "cache";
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
            person = std::thread(user, std::ref(platform), std::cref(answered));
            return {};
        },
        [] {});
    EXPECT_TRUE(result);
    person.join();
    worker.join();
    run.answered = answered;
    return run;
}

} // namespace

TEST(FileDialogs, TheSaveDialogProposesTheNameAndAnswersThePathTheUserTyped) {
    const test_support::TempFolder folder("dialog");
    const auto target = folder.path() / "save.mp4";
    auto run = run_with_dialog([](GtkPlatform& platform) { return platform.choose_save_file("clip.mp4"); },
                               [&](GtkPlatform& platform, const std::atomic<bool>& answered) {
                                   answer_dialog(platform, "Save",
                                                 {"key ctrl+a", "type --delay 5 '" + target.string() + "'",
                                                  "sleep 0.5", "key Return"},
                                                 answered);
                               });
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(run.chosen, target);
}

TEST(FileDialogs, TheOpenDialogAnswersTheChosenFileAndNothingWhenCancelled) {
    const test_support::TempFolder folder("dialog");
    const auto video = folder.path() / "open.mp4";
    test_support::write_file(video, "");
    FileFilter filter{"Video", {"mp4", "mov", "m4v", "webm", "mkv", "avi"}};
    auto chosen = run_with_dialog([&](GtkPlatform& platform) { return platform.choose_open_file(filter); },
                                  [&](GtkPlatform& platform, const std::atomic<bool>& answered) {
                                      answer_dialog(platform, "Open",
                                                    {"key ctrl+l", "key ctrl+a",
                                                     "type --delay 5 '" + video.string() + "'", "sleep 0.5",
                                                     "key Return"},
                                                    answered);
                                  });
    EXPECT_EQ(chosen.chosen, video);

    auto cancelled = run_with_dialog([&](GtkPlatform& platform) { return platform.choose_open_file(filter); },
                                     [&](GtkPlatform& platform, const std::atomic<bool>& answered) {
                                         answer_dialog(platform, "Open", {"key Escape"}, answered);
                                     });
    EXPECT_TRUE(cancelled.answered);
    EXPECT_EQ(cancelled.chosen, std::nullopt);
}

TEST(FileDialogs, ClosingTheMainWindowAnswersAWaitingDialogWithNothing) {
    auto run = run_with_dialog([&](GtkPlatform& platform) { return platform.choose_save_file("clip.mp4"); },
                               [&](GtkPlatform& platform, const std::atomic<bool>&) {
                                   if (!wait_for_dialog(platform, "Save", Clock::now() + patience))
                                       ADD_FAILURE() << "the Save dialog did not show within "
                                                     << patience.count() << " s\n"
                                                     << what_the_screen_shows(platform);
                                   platform.post_to_main(close_main_window);
                               },
                               true);
    EXPECT_TRUE(run.answered);
    EXPECT_EQ(run.chosen, std::nullopt);
}
