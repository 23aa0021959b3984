#pragma once

// The main window: a GTK window holding one WebKit web view, with the page bridge, the window's rules
// for navigations, new windows and downloads, and the two window operations the page may ask for.
// Created and used on the main thread; evaluate_script may be called from any thread.

#include "config/window_label.h"
#include "platform/gtk/bridge_requests.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/window_activation.h"
#include "platform/platform.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillory::platform::gtk {

class GtkPlatform;

// Where the web view keeps what must outlast a run (cookies, site storage) and what need not (caches).
struct WebDataFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

class GtkMainWindow final : public Window, public std::enable_shared_from_this<GtkMainWindow> {
  public:
    static base::Result<std::shared_ptr<GtkMainWindow>>
    create(GtkPlatform& platform, MainWindowOptions options, const WebDataFolders& folders);
    GtkMainWindow(GtkPlatform& platform, MainWindowOptions options);
    ~GtkMainWindow() override;

    const std::string& label() const override { return m_label; }
    bool evaluate_script(std::string script) override;
    void remember_user_action() override;
    void unminimize_and_focus() override;
    void start_dragging() override;
    void toggle_maximize() override;
    // Main thread: for another start of the program, with the token the desktop gave that start.
    void bring_forward(const ActivationToken& token);

    // Main thread; null once the window is closed.
    GtkWindow* gtk_window() const { return m_window == nullptr ? nullptr : GTK_WINDOW(m_window); }

  private:
    struct Signals; // the GObject signal handlers, each passing its signal on to a member

    struct ButtonPress {
        guint button;
        gint root_x;
        gint root_y;
        guint32 time;
    };

    void build(const std::optional<WebDataFolders>& folders);
    void on_closed();
    gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void on_page_message(JSCValue* value, WebKitScriptMessageReply* reply);
    void on_button_press(const GdkEventButton& event);
    void on_load_changed(WebKitLoadEvent event);
    void on_web_process_terminated();
    void on_download_started(WebKitDownload* download);

    GtkPlatform& m_platform;
    MainWindowOptions m_options;
    const std::string m_label{config::main_window_label};
    std::atomic<bool> m_closed = false;
    // From the end of the web process until the reloaded document is in place: scripts are dropped.
    std::atomic<bool> m_page_gone = false;

    // Main thread only. The window owns the view; both go when the window is destroyed (or, when its
    // native window was destroyed from outside, at the end of the process). Null once closed.
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitUserContentManager> m_content;
    std::shared_ptr<BridgeRequests> m_requests;
    std::optional<ButtonPress> m_last_press;
    std::unique_ptr<WindowActivation> m_activation;
    bool m_load_failed = false;     // the current load has failed
    int m_reloads_without_load = 0; // reloads after a lost web process since a load last went through
};

} // namespace quillory::platform::gtk
