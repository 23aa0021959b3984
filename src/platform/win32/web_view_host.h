#pragma once

// The main window's WebView2 web view: its settings, the page bridge, and the window's rules for
// navigations, new windows and downloads, wired to the runtime's events. Main thread only; the
// runtime calls every handler there.

#include "base/result.h"
#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/main_queue.h"
#include "platform/win32/webview2.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::platform::win32 {

struct WebViewEvents {
    std::function<void(PageCall)> page_call;
    // Set from the end of the page's process until the reloaded document is in place; read by any
    // thread. Must outlive the host.
    std::atomic<bool>* page_gone = nullptr;
    // The browser process is gone: the web view is closed for good.
    std::function<void()> browser_gone;
};

class WebViewHost : public std::enable_shared_from_this<WebViewHost> {
  public:
    // Makes the web view of `parent` (whose window is `window`) and starts loading the options' address
    // once the bridge is in place. `window` and `parent` must outlive the host.
    static base::Result<std::shared_ptr<WebViewHost>> create(ICoreWebView2Environment& environment,
                                                             HWND parent, Window& window,
                                                             MainWindowOptions options, MainQueue& queue,
                                                             WebViewEvents events);
    WebViewHost(Window& window, MainWindowOptions options, MainQueue& queue, WebViewEvents events);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // False while there is no document to take the script: the page's process is gone, or the view is.
    bool takes_scripts() const { return m_view && !*m_events.page_gone; }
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

    Window& m_window;
    MainWindowOptions m_options;
    MainQueue& m_queue;
    WebViewEvents m_events;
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
