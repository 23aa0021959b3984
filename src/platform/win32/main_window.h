#pragma once

// The main window: a top-level Win32 window of class "QuilloryMainWindow" whose client area is its
// WebView2 web view, with the two window operations the page may ask for. Created and used on the
// main thread; evaluate_script may be called from any thread. Closing the window destroys it, which
// ends the message loop.

#include "base/result.h"
#include "config/window_label.h"
#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/main_queue.h"
#include "platform/win32/main_window_class.h"
#include "platform/win32/main_window_events.h"
#include "platform/win32/web_view_host.h"
#include "platform/win32/webview2.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quillory::platform::win32 {

class Win32MainWindow final : public Window, public std::enable_shared_from_this<Win32MainWindow> {
  public:
    // Shows the window at once, so its colour shows while the runtime starts, and only then makes the
    // environment and the web view. A window closed meanwhile comes back closed, with no handle.
    static base::Result<std::shared_ptr<Win32MainWindow>>
    create(const std::function<base::Result<ComPtr<ICoreWebView2Environment>>()>& make_environment,
           MainWindowOptions options, MainQueue& queue, MainWindowEvents events);
    Win32MainWindow(MainQueue& queue, MainWindowEvents events);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    const std::string& label() const override { return m_label; }
    bool evaluate_script(std::string script) override;
    void remember_user_action() override {}
    void unminimize_and_focus() override;
    void start_dragging() override;
    void toggle_maximize() override;

    // Main thread; null once the window is destroyed.
    HWND handle() const { return m_window; }

  private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    base::Result<void> open();
    void fit_web_view();
    void close();
    void destroyed();

    MainQueue& m_queue;
    MainWindowEvents m_events;
    const std::string m_label{config::main_window_label};
    std::atomic<bool> m_closed = false;
    // The web view's, once it has one; set before others can find the window.
    std::shared_ptr<const PagePresence> m_page;
    HWND m_window = nullptr;
    bool m_minimized = false;
    std::shared_ptr<WebViewHost> m_host;
};

} // namespace quillory::platform::win32
