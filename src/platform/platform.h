#pragma once

// The narrow layer between the features and the window system. The main thread (the one that calls
// run) owns every window; other threads reach it only through post_to_main and evaluate_script, which
// share one ordered queue. One backend is chosen when the program is built; tests use headless/.

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::platform {

// What a command answers: a JSON value (null for nothing to say) or the error text for the page.
using Answer = base::Result<nlohmann::json>;

// One call of a name by the page, as the page bridge received it.
struct PageCall {
    std::string window_label;
    std::string page_url; // address of the calling window's top-level document
    std::string name;
    nlohmann::json args;                 // an object; {} when the page gave none
    std::function<void(Answer)> respond; // call once, from any thread
};

class Window {
  public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    // Any thread. Queues the script for evaluation in the top-level document on the main thread, after
    // every script and posted task handed over before it. False when the window is gone.
    virtual bool evaluate_script(std::string script) = 0;

    // Main thread only.
    // While a command that the user's own action started runs: lets a later unminimize_and_focus bring
    // the window forward where the window system asks for proof of a user action (Wayland).
    virtual void remember_user_action() = 0;
    virtual void unminimize_and_focus() = 0;
    virtual void start_dragging() = 0;
    virtual void toggle_maximize() = 0;
};

// A download the web view is starting: where it would put the file, and the download's address.
struct DownloadStart {
    std::optional<std::filesystem::path> proposed_destination;
    std::string url;
};

struct MainWindowOptions {
    std::string url;
    std::string user_agent;
    // Main thread. Whether the web view may go to this address; every navigation asks first.
    std::function<bool(const std::string& url)> allow_navigation;
    // Main thread. Whether the page may open a new window for this address (a link to a new window or a
    // script opening one); a refused request opens nothing.
    std::function<bool(const std::string& url)> allow_new_window;
    // Main thread. Where a starting download goes; nothing keeps the web view's own choice.
    std::function<std::optional<std::filesystem::path>(const DownloadStart&)> download_destination;
    // Main thread. A download of the window's web view has ended, with its final path when the web view
    // reports one.
    std::function<void(Window& window, bool succeeded,
                       const std::optional<std::filesystem::path>& final_path)>
        download_finished;
    // When the page's process ends, the window loads the address again, but a page that takes its process
    // down while loading would do so on every reload: after this many reloads in a row without a load
    // going through, the window is left as it is.
    int max_reloads_without_load = 0;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Runs the event loop on the calling thread. The setup runs first, on that thread; if it fails the
    // loop ends at once without on_exit and run answers success (the caller reports the setup error).
    // Otherwise events run until the last window closes, then on_exit runs once and run returns.
    // An error means the loop could not start at all, or that the web view ended for good and took the
    // window with it (on_exit has run then too).
    virtual base::Result<void> run(std::function<base::Result<void>()> setup,
                                   std::function<void()> on_exit) = 0;

    // Main thread. Called once by the setup step.
    virtual base::Result<void> create_main_window(MainWindowOptions options) = 0;

    // Any thread. Null when no window has that label (it was closed, or not made yet).
    virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;

    // Any thread. Runs the work on the main thread, in hand-over order with scripts.
    virtual void post_to_main(std::function<void()> work) = 0;

    // Before run. Receives every call of the page, on the main thread.
    virtual void set_call_handler(std::function<void(PageCall)> handler) = 0;

    // Before run. Receives the id of every activated menu item, on the main thread.
    virtual void set_menu_handler(std::function<void(const std::string& id)> handler) = 0;

    // Worker threads only: they show the native dialog on the main thread, parented to the main window,
    // and wait for the user. Nothing when the user cancels.
    virtual std::optional<std::filesystem::path> choose_open_file(const FileFilter& filter) = 0;
    virtual std::optional<std::filesystem::path> choose_save_file(const std::string& proposed_name) = 0;

    // Any thread. Opens the address in the user's default browser without waiting; failures are ignored.
    virtual void open_in_browser(const std::string& url) = 0;

    // Any thread. Shows the file selected in the system's file manager without waiting for it. Only a
    // failure to start that is answered, with the system's text.
    virtual base::Result<void> reveal_file(const std::filesystem::path& file) = 0;
};

} // namespace quillory::platform
