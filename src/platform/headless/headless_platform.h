#pragma once

// A platform without a screen, for tests. run() turns the calling thread into the main loop; a test
// drives it from another thread as a page and a user would: calling names, answering dialogs, closing
// the window, and reading back every script the window was handed, in order.

#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

namespace quillory::platform::headless {

class HeadlessPlatform : public Platform {
  public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    base::Result<void> run(std::function<base::Result<void>()> setup, std::function<void()> on_exit) override;
    base::Result<void> create_main_window(MainWindowOptions options) override;
    std::shared_ptr<Window> find_window(std::string_view label) override;
    void post_to_main(std::function<void()> work) override;
    void set_call_handler(std::function<void(PageCall)> handler) override;
    void set_menu_handler(std::function<void(const std::string& id)> handler) override;
    std::optional<std::filesystem::path> choose_open_file(const FileFilter& filter) override;
    std::optional<std::filesystem::path> choose_save_file(const std::string& proposed_name) override;
    void open_in_browser(const std::string& url) override;
    base::Result<void> reveal_file(const std::filesystem::path& file) override;

    // Test side; any thread.

    // Calls a name as the page at page_url in the window with that label would.
    std::future<Answer> call(std::string window_label, std::string page_url, std::string name,
                             nlohmann::json args = nlohmann::json::object());
    // Calls from the main window on the front-end origin's root page.
    std::future<Answer> call(std::string name, nlohmann::json args = nlohmann::json::object());

    void activate_menu_item(std::string id);

    // Closes the window; closing the last one ends the loop.
    void close_window(const std::string& label);

    // Answers for the next dialogs, in order; a dialog with no answer queued waits for one.
    void queue_open_answer(std::optional<std::filesystem::path> answer);
    void queue_save_answer(std::optional<std::filesystem::path> answer);

    // What the dialogs were asked to show, in order.
    std::vector<FileFilter> open_requests() const;
    std::vector<std::string> save_requests() const;

    // Every script evaluated in that window so far, in order (kept after the window closes).
    std::vector<std::string> scripts(const std::string& label) const;
    // Waits until the window has evaluated at least count scripts; false on time-out. The default leaves
    // a busy machine a minute.
    bool wait_for_scripts(const std::string& label, std::size_t count,
                          std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    std::vector<std::string> browser_urls() const;

    // Every file the platform was asked to reveal, in order; from refuse_reveals on, each is answered
    // with that error text instead, as when no helper can start.
    std::vector<std::filesystem::path> revealed_files() const;
    void refuse_reveals(std::string error_text);
    std::optional<MainWindowOptions> main_window_options() const;

    // Counts of the main-thread window operations, per window label.
    struct WindowOperations {
        int user_actions = 0;
        int focuses = 0;
        int drags = 0;
        int maximize_toggles = 0;
    };
    WindowOperations operations(const std::string& label) const;

    // Waits until the loop has run setup; false on time-out.
    bool wait_until_running(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    class HeadlessWindow;

    void record_script(const std::string& label, std::string script);
    void record_operation(const std::string& label, int WindowOperations::*counter);
    std::optional<std::filesystem::path>
    wait_dialog_answer(std::deque<std::optional<std::filesystem::path>>& queue);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_running = false;
    bool m_quit = false;
    std::map<std::string, std::shared_ptr<HeadlessWindow>, std::less<>> m_windows;
    std::map<std::string, std::vector<std::string>> m_scripts;
    std::map<std::string, WindowOperations> m_operations;
    std::deque<std::optional<std::filesystem::path>> m_open_answers;
    std::deque<std::optional<std::filesystem::path>> m_save_answers;
    std::vector<FileFilter> m_open_requests;
    std::vector<std::string> m_save_requests;
    std::vector<std::string> m_browser_urls;
    std::vector<std::filesystem::path> m_revealed_files;
    std::optional<std::string> m_reveal_error;
    std::optional<MainWindowOptions> m_main_options;
    std::function<void(PageCall)> m_call_handler;
    std::function<void(const std::string&)> m_menu_handler;
};

} // namespace quillory::platform::headless
