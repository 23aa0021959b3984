#pragma once

// The main window's WebView2 web view: its settings, the page bridge, and the window's rules for
// navigations, new windows and downloads, wired to the runtime's events. Main thread only; the
// runtime calls every handler there.

#include "base/result.h"
#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/main_queue.h"
#include "platform/win32/main_window_events.h"
#include "platform/win32/page_presence.h"
#include "platform/win32/webview2.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::platform::win32 {

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
  public:
    // Makes the web view of `parent` (whose window is `window`, with its events) and starts loading the
    // options' address once the bridge is in place. `window`, its events and `parent` must outlive the
    // host. Without its browser process the view is closed for good: the window is told, and closed.
    static base::Result<std::shared_ptr<WebViewHost>> create(ICoreWebView2Environment& environment,
                                                             HWND parent, Window& window,
                                                             MainWindowOptions options, MainQueue& queue,
                                                             const MainWindowEvents& events);
    WebViewHost(HWND parent, Window& window, MainWindowOptions options, MainQueue& queue,
                const MainWindowEvents& events);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // Any thread may read it, for as long as it holds it.
    std::shared_ptr<const PagePresence> page() const { return m_page; }
    // False while there is no document to take the script: the page's process is gone, or the view is.
    bool takes_scripts() const { return m_view && !m_page->gone(); }
    void execute_script(const std::string& script);

    void set_bounds(const RECT& bounds);
    void set_visible(bool visible);
    void parent_moved();
    // The keyboard goes to the page: the view's windows are the browser's, and the parent keeps the
    // focus until it is handed on.
    void focus();
    // Removes every handler and closes the view; nothing reaches the window after it.
    void close();

  private:
    // A download under way, with its state handler's registration.
    struct Download {
        ComPtr<ICoreWebView2DownloadOperation> operation;
        EventRegistrationToken token{};
    };

    base::Result<void> build(ComPtr<ICoreWebView2Controller> controller);
    base::Result<void> apply_settings();
    base::Result<void> add_handlers();
    base::Result<void> on_navigation_starting(ICoreWebView2NavigationStartingEventArgs& args);
    base::Result<void> on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs& args);
    base::Result<void> on_new_window(ICoreWebView2NewWindowRequestedEventArgs& args);
    base::Result<void> on_download_starting(ICoreWebView2DownloadStartingEventArgs& args);
    base::Result<void> on_download_state_changed(ICoreWebView2DownloadOperation& operation);
    base::Result<void> on_web_message(ICoreWebView2WebMessageReceivedEventArgs& args);
    base::Result<void> on_process_failed(ICoreWebView2ProcessFailedEventArgs& args);
    void reload_front_end();
    void post_answer(const std::string& answer);

    HWND m_parent;
    Window& m_window;
    MainWindowOptions m_options;
    MainQueue& m_queue;
    const MainWindowEvents& m_events;
    const std::shared_ptr<PagePresence> m_page = std::make_shared<PagePresence>();
    ComPtr<ICoreWebView2Controller> m_controller;
    ComPtr<ICoreWebView2_4> m_view;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> m_script_done;
    // Each registration's removal, run when the view closes.
    std::vector<std::function<void()>> m_removals;
    // Until each has ended for good; one that is paused or may resume has not.
    std::vector<Download> m_downloads;
    int m_reloads_without_load = 0; // reloads after a lost page process since a load last went through
};

} // namespace quillory::platform::win32
