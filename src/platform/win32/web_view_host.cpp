#include "platform/win32/web_view_host.h"

#include "base/text_win32.h"
#include "config/window.h"
#include "platform/win32/co_task_text.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/com_result.h"
#include "platform/win32/page_bridge.h"
#include "platform/win32/webview2_loader.h"

#include <algorithm>
#include <optional>

namespace quillory::platform::win32 {

namespace {

// Shown until the page paints, opaque.
constexpr COREWEBVIEW2_COLOR background{255, config::window_background.red, config::window_background.green,
                                        config::window_background.blue};
constexpr const char* setup_failed = "the web view could not be set up";
constexpr const char* too_old = "this WebView2 runtime is too old for Quillory: please update it";

std::string text_of(const std::optional<std::wstring>& text) {
    return text ? base::utf8_from_wide(*text) : std::string();
}

base::Result<void> check(HRESULT result) {
    return com_check(result, setup_failed);
}

// Passes an event of the view on to a member of the host while the host exists. What fails in it has
// no caller to go to.
template <typename Callback, typename Args>
auto forward_to(std::weak_ptr<WebViewHost> host, base::Result<void> (WebViewHost::*member)(Args&)) {
    return Callback::make([host = std::move(host), member](ICoreWebView2*, Args* args) -> HRESULT {
        if (auto self = host.lock(); self && args != nullptr)
            report_failure(((*self).*member)(*args));
        return S_OK;
    });
}

} // namespace

WebViewHost::WebViewHost(HWND parent, Window& window, MainWindowOptions options, MainQueue& queue,
                         const MainWindowEvents& events)
    : m_parent(parent), m_window(window), m_options(std::move(options)), m_queue(queue), m_events(events) {}

// After an explicit close this does nothing; after a setup that failed halfway it is what closes
// the controller.
WebViewHost::~WebViewHost() {
    close();
}

base::Result<std::shared_ptr<WebViewHost>> WebViewHost::create(ICoreWebView2Environment& environment,
                                                               HWND parent, Window& window,
                                                               MainWindowOptions options, MainQueue& queue,
                                                               const MainWindowEvents& events) {
    auto controller = TRY(create_webview2_controller(environment, parent));
    auto host = std::make_shared<WebViewHost>(parent, window, std::move(options), queue, events);
    TRY(host->build(std::move(controller)));
    return host;
}

base::Result<void> WebViewHost::build(ComPtr<ICoreWebView2Controller> controller) {
    m_controller = std::move(controller);
    ComPtr<ICoreWebView2> core;
    TRY(check(m_controller->get_CoreWebView2(core.put())));
    // Downloads came with the fourth version of the view.
    m_view = core.query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    if (!m_view)
        return base::Error{too_old};
    TRY(apply_settings());
    if (auto colours = m_controller.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
        TRY(check(colours->put_DefaultBackgroundColor(background)));
    m_script_done = ScriptExecuted::make([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    TRY(add_handlers());

    // The bridge must be in place before the first document's scripts run, which it is only once the
    // runtime has said so.
    auto added = std::make_shared<std::optional<HRESULT>>();
    TRY(check(m_view->AddScriptToExecuteOnDocumentCreated(
        page_bridge_script.data(), ScriptAdded::make([added](HRESULT result, LPCWSTR) -> HRESULT {
                                       *added = result;
                                       return S_OK;
                                   }).get())));
    TRY(run_messages_until([&] { return added->has_value(); }));
    TRY(check(**added));
    return check(m_view->Navigate(base::wide_from_utf8(m_options.url).c_str()));
}

// As the Linux web view is: no developer tools, no status bar for links, and none of the browser's own
// keys, which would reload the suite (F5, Ctrl+R) and lose its state, or leave it (Alt+Left). The
// editing keys stay. User agents came with the second version of the settings, the keys with the third.
base::Result<void> WebViewHost::apply_settings() {
    ComPtr<ICoreWebView2Settings> settings;
    TRY(check(m_view->get_Settings(settings.put())));
    auto newer = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3);
    if (!newer)
        return base::Error{too_old};
    TRY(check(settings->put_IsWebMessageEnabled(TRUE)));
    TRY(check(settings->put_AreDevToolsEnabled(FALSE)));
    TRY(check(settings->put_IsStatusBarEnabled(FALSE)));
    TRY(check(newer->put_AreBrowserAcceleratorKeysEnabled(FALSE)));
    return check(newer->put_UserAgent(base::wide_from_utf8(m_options.user_agent).c_str()));
}

base::Result<void> WebViewHost::add_handlers() {
    auto self = weak_from_this();
    ICoreWebView2_4* view = m_view.get();
    // Registers a handler with the view and keeps the way to remove it.
    auto listen = [&]<typename Base, typename Handler>(
                      HRESULT (STDMETHODCALLTYPE Base::*add)(Handler*, EventRegistrationToken*),
                      HRESULT (STDMETHODCALLTYPE Base::*remove)(EventRegistrationToken),
                      const ComPtr<Handler>& handler) -> base::Result<void> {
        EventRegistrationToken token{};
        TRY(check((view->*add)(handler.get(), &token)));
        m_removals.push_back([view, remove, token] {
            report_failure(com_check((view->*remove)(token), "a handler of the web view stayed"));
        });
        return {};
    };
    TRY(listen(&ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
               forward_to<NavigationStarting>(self, &WebViewHost::on_navigation_starting)));
    TRY(listen(&ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
               forward_to<NavigationCompleted>(self, &WebViewHost::on_navigation_completed)));
    TRY(listen(&ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
               forward_to<NewWindowRequested>(self, &WebViewHost::on_new_window)));
    TRY(listen(&ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
               forward_to<DownloadStarting>(self, &WebViewHost::on_download_starting)));
    TRY(listen(&ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
               forward_to<WebMessageReceived>(self, &WebViewHost::on_web_message)));
    TRY(listen(&ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
               forward_to<ProcessFailed>(self, &WebViewHost::on_process_failed)));
    return {};
}

void WebViewHost::execute_script(const std::string& script) {
    if (takes_scripts())
        report_failure(
            com_check(m_view->ExecuteScript(base::wide_from_utf8(script).c_str(), m_script_done.get()),
                      "a script for the page was not run"));
}

void WebViewHost::set_bounds(const RECT& bounds) {
    if (m_controller)
        report_failure(com_check(m_controller->put_Bounds(bounds), "the web view could not be placed"));
}

void WebViewHost::set_visible(bool visible) {
    if (m_controller)
        report_failure(com_check(m_controller->put_IsVisible(visible ? TRUE : FALSE),
                                 "the web view could not be shown or hidden"));
}

void WebViewHost::parent_moved() {
    if (m_controller)
        report_failure(com_check(m_controller->NotifyParentWindowPositionChanged(),
                                 "the web view could not follow its window"));
}

void WebViewHost::focus() {
    if (m_controller)
        report_failure(com_check(m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
                                 "the keyboard could not be given to the page"));
}

void WebViewHost::close() {
    if (!m_controller)
        return;
    for (auto& remove : m_removals)
        remove();
    m_removals.clear();
    for (auto& download : std::exchange(m_downloads, {}))
        report_failure(com_check(download.operation->remove_StateChanged(download.token),
                                 "a handler of a download stayed"));
    report_failure(com_check(m_controller->Close(), "the web view did not close"));
    m_view.reset();
    m_controller.reset();
}

base::Result<void> WebViewHost::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs& args) {
    auto url = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Uri(uri); }));
    if (!m_options.allow_navigation(url))
        return com_check(args.put_Cancel(TRUE), "a navigation could not be refused");
    return {};
}

// Only a document that loaded is the page back: the runtime's error page after a lost process, or a
// reload that failed, leaves it gone.
base::Result<void> WebViewHost::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs& args) {
    BOOL succeeded = FALSE;
    TRY(com_check(args.get_IsSuccess(&succeeded), "a navigation's outcome could not be read"));
    if (succeeded) {
        m_page->set_gone(false);
        m_reloads_without_load = 0;
    }
    return {};
}

base::Result<void> WebViewHost::on_new_window(ICoreWebView2NewWindowRequestedEventArgs& args) {
    auto url = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Uri(uri); }));
    // Handled with no new view given: no window opens.
    if (!m_options.allow_new_window(url))
        return com_check(args.put_Handled(TRUE), "a new window could not be refused");
    return {};
}

base::Result<void> WebViewHost::on_download_starting(ICoreWebView2DownloadStartingEventArgs& args) {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    TRY(com_check(args.get_DownloadOperation(operation.put()), "a download could not be followed"));
    if (!operation)
        return com_error("a download could not be followed", E_POINTER);
    DownloadStart start;
    auto proposed = co_task_text([&](LPWSTR* path) { return args.get_ResultFilePath(path); });
    if (proposed && !proposed->empty())
        start.proposed_destination = std::filesystem::path(*proposed);
    start.url = text_of(co_task_text([&](LPWSTR* uri) { return operation->get_Uri(uri); }));
    auto changed = DownloadStateChanged::make(
        [host = weak_from_this()](ICoreWebView2DownloadOperation* download, IUnknown*) -> HRESULT {
            if (auto self = host.lock(); self && download != nullptr)
                report_failure(self->on_download_state_changed(*download));
            return S_OK;
        });
    Download download;
    TRY(com_check(operation->add_StateChanged(changed.get(), &download.token),
                  "a download could not be followed"));
    download.operation = std::move(operation);
    m_downloads.push_back(std::move(download));
    if (auto destination = m_options.download_destination(start))
        TRY(com_check(args.put_ResultFilePath(destination->c_str()), "a download could not be placed"));
    return {};
}

// A download ends once: completed, or interrupted with no way to resume. A pause, in the runtime's own
// download dialog, and other interruptions it can resume from are not an end; its handler then goes.
base::Result<void> WebViewHost::on_download_state_changed(ICoreWebView2DownloadOperation& operation) {
    auto entry = std::find_if(m_downloads.begin(), m_downloads.end(), [&](const Download& download) {
        return download.operation.get() == &operation;
    });
    if (entry == m_downloads.end())
        return {};
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    TRY(com_check(operation.get_State(&state), "a download's state could not be read"));
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        return {};
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED) {
        BOOL can_resume = FALSE;
        TRY(com_check(operation.get_CanResume(&can_resume), "a download's state could not be read"));
        if (can_resume)
            return {};
    }
    Download ended = std::move(*entry);
    m_downloads.erase(entry);
    auto removed = com_check(operation.remove_StateChanged(ended.token), "a handler of a download stayed");
    std::optional<std::filesystem::path> final_path;
    auto path = co_task_text([&](LPWSTR* result) { return operation.get_ResultFilePath(result); });
    if (path && !path->empty())
        final_path = std::filesystem::path(*path);
    m_options.download_finished(m_window, state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, final_path);
    return removed;
}

base::Result<void> WebViewHost::on_web_message(ICoreWebView2WebMessageReceivedEventArgs& args) {
    auto source = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Source(uri); }));
    auto text = co_task_text([&](LPWSTR* message) { return args.TryGetWebMessageAsString(message); });
    if (!text)
        text = co_task_text([&](LPWSTR* message) { return args.get_WebMessageAsJson(message); });
    auto message = parse_web_message(text_of(text));
    if (!message.call) {
        if (message.address)
            post_answer(bridge_answer(*message.address, base::Error{unreadable_call}));
        return {};
    }
    m_events.page_call(page_call_for(std::move(*message.address), std::move(*message.call), std::move(source),
                                     m_window.label(), m_queue,
                                     [host = weak_from_this()](std::string answer) {
                                         if (auto self = host.lock())
                                             self->post_answer(answer);
                                     }));
    return {};
}

void WebViewHost::post_answer(const std::string& answer) {
    if (m_view)
        report_failure(com_check(m_view->PostWebMessageAsJson(base::wide_from_utf8(answer).c_str()),
                                 "an answer for the page was not sent"));
}

// The page's own process crashed or was killed, and the view shows the runtime's error page. As on
// Linux, the window loads the front end again, once the runtime is done with the event and its error
// page; everything native runs on. What is raised for the page until the new document is in place has
// nowhere to go and is dropped. Other processes (the GPU's, a utility's, a frame's) and a page that has
// stopped answering leave the page as it is: the runtime recovers from those itself, and a reload would
// lose the user's work. Without its browser process the view is closed for good, and so is the program.
base::Result<void> WebViewHost::on_process_failed(ICoreWebView2ProcessFailedEventArgs& args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    TRY(com_check(args.get_ProcessFailedKind(&kind), "a failed process could not be told apart"));
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        m_page->set_gone(true);
        m_events.failed(base::Error{"the WebView2 browser process ended"});
        // Not from inside the runtime's own event: the window closes from the loop, as its close button
        // would close it.
        m_queue.post([host = weak_from_this()] {
            if (auto self = host.lock())
                SendMessageW(self->m_parent, WM_CLOSE, 0, 0);
        });
        return {};
    }
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        return {};
    m_page->set_gone(true);
    if (m_reloads_without_load >= m_options.max_reloads_without_load)
        return {};
    ++m_reloads_without_load;
    m_queue.post([host = weak_from_this()] {
        if (auto self = host.lock())
            self->reload_front_end();
    });
    return {};
}

void WebViewHost::reload_front_end() {
    if (m_view)
        report_failure(com_check(m_view->Navigate(base::wide_from_utf8(m_options.url).c_str()),
                                 "the front end could not be loaded again"));
}

} // namespace quillory::platform::win32
