/*
 * Shows the application's page in one WebKit view inside a GTK window. create picks lasting or
 * throwaway web storage, build wires the widgets and starts the first load, and from then on
 * GObject signals arrive at the static functions of Signals, which hand them to members or to the
 * callbacks in MainWindowOptions. The signal handlers hold a plain pointer to the window, which
 * on_closed cuts before it tells the platform; downloads hold a weak one. Two atomic flags let
 * other threads learn whether a script can still be taken, while the widgets stay with the main
 * thread.
 */
#include "platform/gtk/gtk_main_window.h"

#include "config/window.h"
#include "platform/gtk/destroyed_window.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/page_bridge.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace quillory::platform::gtk {

namespace {

constexpr config::Colour colour = config::window_background;
// GdkRGBA wants channels from 0.0 to 1.0, so a configured 51 becomes 0.2. The alpha of 1.0 keeps
// the view opaque.
constexpr GdkRGBA background = {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};

// CSS takes the values up to 255 as they are, so nothing is divided here: red 20, green 30 and
// blue 40 give "rgb(20, 30, 40)".
std::string background_css() {
    return "window { background-color: rgb(" + std::to_string(colour.red) + ", " +
           std::to_string(colour.green) + ", " + std::to_string(colour.blue) + "); }";
}

// Answers one page call. The reply and its script context belong to the main thread.
class PageReply {
  public:
    // Takes references of its own to the reply and the context, because the answer may be sent
    // long after the signal handler that received them has returned.
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context, GtkPlatform& platform)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(GObjectPtr<JSCContext>::retain(context)),
          m_platform(platform) {}
    // A copy would unref the same reply twice; on_page_message shares one object through a
    // shared_ptr instead.
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    // Runs wherever the last holder lets go. On the main thread the reply is unreffed here and the
    // context by its member's destructor right after; elsewhere release() empties the member
    // first, so that destructor finds null and drops nothing.
    ~PageReply() {
        // Off the main thread only once the loop has ended and the process is going: leave them be.
        if (!m_platform.on_main_thread()) {
            (void)m_context.release();
            return;
        }
        webkit_script_message_reply_unref(m_reply);
    }

    // Main thread.
    void send(const std::string& text) {
        // With its length given, a large answer is not scanned once more for its end.
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());
        // The bytes borrow text's buffer without copying it, so text has to stay in place until
        // the value has been made from them.
        auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string_from_bytes(m_context.get(), bytes));
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(m_reply, value.get());
    }

  private:
    WebKitScriptMessageReply* m_reply; // a boxed type, not a GObject
    GObjectPtr<JSCContext> m_context;
    GtkPlatform& m_platform;
};

std::optional<std::filesystem::path> path_from_destination(const char* destination) {
    if (destination == nullptr || *destination == '\0')
        return std::nullopt;
    // The GTK 3 API speaks file URIs here.
    if (char* file = g_filename_from_uri(destination, nullptr, nullptr)) {
        std::filesystem::path path(file);
        g_free(file);
        return path;
    }
    return std::filesystem::path(destination);
}

// Tells whether the server asks for the response to be saved rather than shown. A response without
// headers, or without this header, is no attachment.
bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Content-Disposition");
    if (disposition == nullptr)
        return false;
    std::string_view type(disposition);
    // Without a semicolon find gives npos and substr keeps the whole value. "Attachment ;
    // filename=a.pdf" is cut to "Attachment " here, and the loops below trim it to the ten
    // characters that are compared.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && g_ascii_isspace(type.back()))
        type.remove_suffix(1);
    while (!type.empty() && g_ascii_isspace(type.front()))
        type.remove_prefix(1);
    // The length is checked first: that rejects longer words such as "attachments" and keeps the
    // comparison inside the view, which has no terminator of its own.
    return type.size() == 10 && g_ascii_strncasecmp(type.data(), "attachment", 10) == 0;
}

// What a download's handlers hold: the window, if it still exists, and whether the download failed.
struct DownloadWatch {
    // Weak, so that a running download does not keep a closed window's object alive.
    std::weak_ptr<GtkMainWindow> window;
    bool failed = false;
};

} // namespace

// Only stores its arguments. The widgets are made by build once a shared_ptr owns the object,
// since weak_from_this gives nothing before that.
GtkMainWindow::GtkMainWindow(GtkPlatform& platform, MainWindowOptions options)
    : m_platform(platform), m_options(std::move(options)) {}

GtkMainWindow::~GtkMainWindow() = default;

// Opens the window, with storage on disk when both folders can be used. If either one fails,
// neither is used: build gets nullopt and makes an ephemeral data manager.
base::Result<std::shared_ptr<GtkMainWindow>>
GtkMainWindow::create(GtkPlatform& platform, MainWindowOptions options, const WebDataFolders& folders) {
    // A data folder that cannot be written must not keep the window from opening: the site's cookies
    // and storage then last only as long as the run.
    bool kept = true;
    for (const auto& folder : {folders.data, folders.cache}) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // create_directories reports no error for a folder that exists already, even a read-only
        // one, so write access is asked for separately.
        if (error || ::access(folder.c_str(), W_OK) != 0)
            kept = false;
    }
    auto window = std::make_shared<GtkMainWindow>(platform, std::move(options));
    window->build(kept ? std::optional<WebDataFolders>(folders) : std::nullopt);
    return window;
}

// self is the window as a plain pointer that owns nothing, which is why on_closed disconnects
// handlers by that pointer. In the gboolean handlers TRUE means the signal is dealt with, and
// FALSE lets WebKit or GTK go on with its own handling.
struct GtkMainWindow::Signals {
    static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_download_started(download);
    }
    static gboolean page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_page_message(value, reply);
        // TRUE tells WebKit that the reply is taken care of. PageReply holds its own reference, so
        // the answer may come after this has returned.
        return TRUE;
    }
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) {
        return static_cast<GtkMainWindow*>(self)->on_decide_policy(decision, type);
    }
    // window.open() asks here rather than through a policy decision; no view means no window.
    static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
    static gboolean button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_button_press(*event);
        // FALSE lets the press travel on to the web view, so the page still gets its click.
        return FALSE;
    }
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_load_changed(event);
    }
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
        static_cast<GtkMainWindow*>(self)->m_load_failed = true;
        // FALSE leaves WebKit to show its own error page; only the fact of the failure is needed
        // here.
        return FALSE;
    }
    static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_web_process_terminated();
    }
    static void destroyed(GtkWidget*, gpointer self) { static_cast<GtkMainWindow*>(self)->on_closed(); }
    // The native window was destroyed from outside (not closed through the window manager). GTK would
    // destroy the widget now, and its teardown of a widget whose native window is gone reaches for
    // the frame clock that went with it; the widget is left to the end of the process instead.
    static gboolean destroyed_from_outside(GtkWidget*, GdkEvent*, gpointer self) {
        static_cast<GtkMainWindow*>(self)->on_closed();
        return TRUE;
    }

    static gboolean decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data);
    // "failed" comes before "finished", which fires for every download.
    static void download_failed(WebKitDownload*, GError*, gpointer data) {
        static_cast<DownloadWatch*>(data)->failed = true;
    }
    static void download_finished(WebKitDownload* download, gpointer data);
};

// Runs once, on the main thread. The order counts: the data manager goes into the context, the
// context and the content manager can be given to a view only at its construction, and the load
// starts last so that its first policy decision already meets the handlers.
void GtkMainWindow::build(const std::optional<WebDataFolders>& folders) {
    GObjectPtr<WebKitWebsiteDataManager> data_manager;
    if (folders) {
        data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                            "base-cache-directory", folders->cache.c_str(), nullptr));
        // Without a file of their own, cookies would last only as long as the run.
        auto cookies_file = (folders->data / "cookies.sqlite").string();
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(data_manager.get()), cookies_file.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        data_manager =
            GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    }
    m_context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    // Downloads are announced on the context, not on the view, hence the check of the view in
    // on_download_started.
    g_signal_connect(m_context.get(), "download-started", G_CALLBACK(Signals::download_started), this);

    m_content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_page_bridge(m_content.get());
    // What follows "::" is the signal's detail, so messages posted to a handler of another name do
    // not arrive here.
    g_signal_connect(m_content.get(),
                     (std::string("script-message-with-reply-received::") + bridge_handler_name).c_str(),
                     G_CALLBACK(Signals::page_message), this);

    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_user_agent(settings.get(), m_options.user_agent.c_str());
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
    // What WebView2's "--autoplay-policy=no-user-gesture-required" asks for: media may start with sound.
    auto policies = GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // The view takes references of its own to these objects, so the settings and policies may be
    // let go at the end of build. Its own floating reference is taken by gtk_container_add below,
    // which makes the window its owner.
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                          "user-content-manager", m_content.get(), "settings", settings.get(),
                                          "website-policies", policies.get(), nullptr));
    webkit_web_view_set_background_color(m_view, &background);
    m_requests = BridgeRequests::serve(m_context.get(), m_view, m_platform, m_label);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(Signals::decide_policy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(Signals::create_view), nullptr);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(Signals::button_press), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(Signals::load_changed), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(Signals::load_failed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(Signals::web_process_terminated), this);

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, "Quillory");
    gtk_window_set_default_size(window, config::window_initial_size.width,
                                config::window_initial_size.height);
    // The page's own size: geometry hints would count the shadow that GTK draws around its own frame.
    gtk_widget_set_size_request(GTK_WIDGET(m_view), config::window_least_size.width,
                                config::window_least_size.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    auto css = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), background_css().c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_window), GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    g_signal_connect(m_window, "destroy", G_CALLBACK(Signals::destroyed), this);
    g_signal_connect(m_window, "destroy-event", G_CALLBACK(Signals::destroyed_from_outside), this);
    gtk_widget_show_all(m_window);
    // The native window exists only once the widget is realized, which showing it does; before
    // that gtk_widget_get_window returns null.
    let_window_be_destroyed_from_outside(gtk_widget_get_window(m_window));
    m_activation = std::make_unique<WindowActivation>(window);
    webkit_web_view_load_uri(m_view, m_options.url.c_str());
}

// Reached through "destroy" or through destroyed_from_outside; whichever comes first disconnects
// the other, so this runs once. m_closed is set first, so scripts from other threads are refused
// from here on.
void GtkMainWindow::on_closed() {
    m_closed = true;
    m_activation.reset();
    // The widgets may outlive this object (see destroyed_from_outside), so none keeps a way to it.
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context.get(), this);
    g_signal_handlers_disconnect_by_data(m_content.get(), this);
    m_requests.reset();
    m_window = nullptr;
    m_view = nullptr;
    m_content.reset();
    m_context.reset();
    // Has to be the last step: the platform gives up its shared_ptr in there, which may be the
    // last one, so no member may be touched afterwards.
    m_platform.main_window_closed();
}

// False means the script was not taken. True does not promise that it ran: the window may close or
// the page's process end before the main thread gets to it, and the script is then dropped.
bool GtkMainWindow::evaluate_script(std::string script) {
    if (m_closed || m_page_gone)
        return false;
    return m_platform.queue().post([weak = weak_from_this(), script = std::move(script)] {
        auto self = weak.lock();
        // The state is checked again because it may have changed while the script was queued, and
        // m_view may be read only here on the main thread. The weak pointer keeps a queued script
        // from holding the window.
        if (!self || self->m_view == nullptr || self->m_page_gone)
            return;
        webkit_web_view_evaluate_javascript(self->m_view, script.data(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

void GtkMainWindow::remember_user_action() {
    if (m_activation)
        m_activation->remember_user_action();
}

void GtkMainWindow::unminimize_and_focus() {
    if (m_activation)
        m_activation->bring_forward();
}

void GtkMainWindow::bring_forward(const ActivationToken& token) {
    if (m_activation)
        m_activation->bring_forward(token);
}

// Does nothing before the first press. GTK needs the button, the screen position and the time of a
// real press to begin the move, so the values kept by on_button_press are passed on.
void GtkMainWindow::start_dragging() {
    if (m_window == nullptr || !m_last_press)
        return;
    gtk_window_begin_move_drag(GTK_WINDOW(m_window), static_cast<gint>(m_last_press->button),
                               m_last_press->root_x, m_last_press->root_y, m_last_press->time);
}

// Goes by the window's present state rather than a flag of its own, so a maximize made through the
// window manager counts too.
void GtkMainWindow::toggle_maximize() {
    if (m_window == nullptr)
        return;
    if (gtk_window_is_maximized(GTK_WINDOW(m_window)))
        gtk_window_unmaximize(GTK_WINDOW(m_window));
    else
        gtk_window_maximize(GTK_WINDOW(m_window));
}

// WebKit ends a failed load with WEBKIT_LOAD_FINISHED as well, after "load-failed". FINISHED alone
// therefore proves nothing, and m_load_failed decides whether the count of reloads starts again.
void GtkMainWindow::on_load_changed(WebKitLoadEvent event) {
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        m_load_failed = false;
        break;
    case WEBKIT_LOAD_COMMITTED:
        // At this point the new document has replaced the old one, so scripts have somewhere to
        // run again.
        m_page_gone = false;
        break;
    case WEBKIT_LOAD_FINISHED:
        if (!m_load_failed)
            m_reloads_without_load = 0;
        break;
    default:
        break;
    }
}

// The page's process crashed or was killed, and the view is blank. As a browser offers to, the window
// loads the front end again; everything native (engine jobs, the assistant bridge, a sign-in listener)
// runs on. What is raised for the page until the new document is in place has nowhere to go and is
// dropped.
void GtkMainWindow::on_web_process_terminated() {
    m_page_gone = true;
    // m_page_gone is set before this test, so scripts stay refused even when no reload follows.
    // With a limit of 2, two losses in a row each reload the page and a third leaves the view
    // blank, unless a load went through in between.
    if (m_reloads_without_load >= m_options.max_reloads_without_load)
        return;
    ++m_reloads_without_load;
    webkit_web_view_load_uri(m_view, m_options.url.c_str());
}

// A page call carries no input event, so a drag the page asks for starts from the last press.
void GtkMainWindow::on_button_press(const GdkEventButton& event) {
    // GTK reports a double click with an extra GDK_2BUTTON_PRESS event on top of the plain
    // presses; such extras are skipped.
    if (event.type != GDK_BUTTON_PRESS)
        return;
    auto& press = m_last_press.emplace();
    press.button = event.button;
    // Root coordinates are measured from the screen, as the move drag expects; event.x and event.y
    // would not be.
    press.root_x = static_cast<gint>(event.x_root);
    press.root_y = static_cast<gint>(event.y_root);
    press.time = event.time;
}

// TRUE means the decision was made here, FALSE leaves it to WebKit's default. Navigations and new
// windows are put to separate callbacks, and a refused one is ignored, so the current page stays
// as it is.
gboolean GtkMainWindow::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        bool allowed = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
                           ? m_options.allow_navigation(url)
                           : m_options.allow_new_window(url);
        if (allowed)
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // The first test catches types WebKit could show itself, such as an image sent as an
        // attachment; the second catches those it cannot show. Turning the decision into a
        // download makes the context emit "download-started".
        if (is_attachment(webkit_response_policy_decision_get_response(response_decision)) ||
            !webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// A call has to be a string that parse_bridge_message can read. Anything else is answered with an
// error at once, so the page is not left waiting.
void GtkMainWindow::on_page_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Shared, so that the lambda below can be copied although PageReply cannot. The reply is let
    // go with the last copy.
    auto page_reply = std::make_shared<PageReply>(reply, jsc_value_get_context(value), m_platform);
    std::optional<BridgeMessage> message;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        message = parse_bridge_message(text);
        g_free(text);
    }
    if (!message) {
        page_reply->send(bridge_reply_text(base::Error{unreadable_call}));
        return;
    }
    m_platform.handle_page_call(page_call_for(std::move(*message), m_label, webkit_web_view_get_uri(m_view),
                                              m_platform.queue(),
                                              [page_reply](std::string text) { page_reply->send(text); }));
}

void GtkMainWindow::on_download_started(WebKitDownload* download) {
    if (webkit_download_get_web_view(download) != m_view)
        return;
    auto* watch = new DownloadWatch{weak_from_this()};
    // The download owns the watch and deletes it when it is finalized itself, so the pointer given
    // to the three handlers below stays valid for as long as they can be called.
    g_object_set_data_full(
        G_OBJECT(download), "quillory-watch", watch,
        +[](gpointer data) { delete static_cast<DownloadWatch*>(data); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(Signals::decide_destination), watch);
    g_signal_connect(download, "failed", G_CALLBACK(Signals::download_failed), watch);
    g_signal_connect(download, "finished", G_CALLBACK(Signals::download_finished), watch);
}

// Asks the application where to save. FALSE, given when the window's object is gone or no
// destination was chosen, leaves the matter to WebKit.
gboolean GtkMainWindow::Signals::decide_destination(WebKitDownload* download, const gchar* suggested,
                                                    gpointer data) {
    auto window = static_cast<DownloadWatch*>(data)->window.lock();
    if (!window)
        return FALSE;
    DownloadStart start;
    if (suggested != nullptr && *suggested != '\0')
        start.proposed_destination = std::filesystem::path(suggested);
    start.url = webkit_uri_request_get_uri(webkit_download_get_request(download));
    auto destination = window->m_options.download_destination(start);
    if (!destination)
        return FALSE;
    char* uri = g_filename_to_uri(destination->c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

// Reports the end of a download, good or bad; failed is settled by now. The path is absent when no
// destination was set, and nothing is reported once the window's object is gone.
void GtkMainWindow::Signals::download_finished(WebKitDownload* download, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    auto window = watch->window.lock();
    if (!window)
        return;
    auto final_path = path_from_destination(webkit_download_get_destination(download));
    window->m_options.download_finished(*window, !watch->failed, final_path);
}

} // namespace quillory::platform::gtk
