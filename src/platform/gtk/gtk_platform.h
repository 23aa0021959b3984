#pragma once

// The real window system: GTK 3 and WebKitGTK. The thread that calls run() becomes the main thread;
// every GTK and WebKit object is used there only. Other threads reach it through the one ordered queue.

#include "platform/activation_token.h"
#include "platform/gtk/file_reveal.h"
#include "platform/gtk/main_queue.h"
#include "platform/platform.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillory::platform::gtk {

struct GtkPlatformOptions {
    // The program that opens an address in the user's browser, found on PATH; it gets the address as
    // its one argument.
    std::string browser_program = "xdg-open";
    // The helpers that show a file in the file manager.
    RevealPrograms reveal;
    // Where the web view keeps cookies and site storage, and its caches. Unset: the per-user data and
    // cache folders of the application identifier.
    std::optional<std::filesystem::path> web_data_folder;
    std::optional<std::filesystem::path> web_cache_folder;
};

class GtkMainWindow;
class FileDialogs;

class GtkPlatform final : public Platform {
  public:
    explicit GtkPlatform(GtkPlatformOptions options = {});
    ~GtkPlatform() override;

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

    // For the window: whether the caller is the main thread, and where page calls go.
    bool on_main_thread() const { return std::this_thread::get_id() == m_main_thread; }
    MainQueue& queue() { return m_queue; }
    void handle_page_call(PageCall call);
    // Main thread: closes the main window as its close button would.
    void close_main_window();
    // The main window has been destroyed: the last window is gone.
    void main_window_closed();
    // Main thread. Brings the main window forward for another start of the program; false once the
    // window has closed and the program is ending. Before the window exists there is nothing to do.
    bool present_main_window(const ActivationToken& token);
    // Before run. Main thread, just before the program tells the user it cannot start (there is no
    // display), so what a later start would wait for can go first.
    void set_cannot_start_handler(std::function<void()> handler);

  private:
    GtkPlatformOptions m_options;
    MainQueue m_queue;
    std::thread::id m_main_thread;
    std::function<void(PageCall)> m_call_handler;
    std::function<void()> m_cannot_start_handler;
    std::unique_ptr<FileDialogs> m_dialogs;

    mutable std::mutex m_mutex;
    std::shared_ptr<GtkMainWindow> m_main_window; // guarded by m_mutex
    bool m_main_window_closed = false;            // main thread only
};

} // namespace quillory::platform::gtk
