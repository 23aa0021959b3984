#pragma once

// The real window system on Windows: Win32, with WebView2 as the web view. The thread that makes the
// platform must be the one that calls run(); it becomes the main thread, whose message loop owns every
// window. Other threads reach it through the one ordered queue.

#include "platform/activation_token.h"
#include "platform/platform.h"
#include "platform/win32/main_queue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quillory::platform::win32 {

struct Win32PlatformOptions {
    // The helpers for the browser hand-off and for showing a file; unset, the system's own
    // rundll32.exe and explorer.exe. Tests point them at recorders.
    std::optional<std::filesystem::path> rundll32;
    std::optional<std::filesystem::path> explorer;
};

class FileDialogs;
class Win32MainWindow;

class Win32Platform final : public Platform {
  public:
    explicit Win32Platform(Win32PlatformOptions options = {});
    ~Win32Platform() override;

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

    // Before run. Main thread, just before the program tells the user it cannot start: it ends once they
    // have read that, so what a later start would wait for can go here.
    void set_cannot_start_handler(std::function<void()> handler);
    // Main thread. For another start of the program: false once the main window has closed and the
    // program is ending. The window that start asks comes forward by itself.
    bool present_main_window(const ActivationToken& token);

  private:
    void main_window_closing();

    std::filesystem::path m_rundll32;
    std::filesystem::path m_explorer;
    // Made with the platform; when it cannot be, run() answers why.
    base::Result<std::unique_ptr<MainQueue>> m_queue;
    std::unique_ptr<FileDialogs> m_dialogs;
    std::function<void(PageCall)> m_call_handler; // set before run, then only read
    std::function<void()> m_cannot_start_handler; // the same
    std::mutex m_mutex;
    std::shared_ptr<Win32MainWindow> m_main_window;
    std::shared_ptr<Win32MainWindow> m_closed_window;
    std::optional<base::Error> m_web_view_failure; // the web view ended for good
    bool m_main_window_closed = false;             // main thread only
};

} // namespace quillory::platform::win32
