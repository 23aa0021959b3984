/*
 * Runs the window's web view from setup to closing. create gets a controller from the runtime, and
 * build applies the settings, registers the event handlers, installs the bridge script and only
 * then loads the front end. From there events drive the code: navigations, new windows and
 * downloads are put to the callbacks in the options, web messages become page calls whose answers
 * return through post_answer, and a lost process leads to a reload or to browser_gone. Handlers
 * hold the host weakly, since the host owns the view and the view owns them. After close the
 * controller and view are null, which later calls test for.
 */
#include "platform/win32/web_view_host.h"

#include "base/text_win32.h"
#include "platform/win32/co_task_text.h"
#include "platform/win32/com_callback.h"
#include "platform/win32/page_bridge.h"
#include "platform/win32/webview2_loader.h"

#include <optional>

namespace quillory::platform {

namespace {

// Shown until the page paints: red 7, green 8, blue 12, opaque.
constexpr COREWEBVIEW2_COLOR background{255, 7, 8, 12};
// A page that takes its process down while loading would do so on every reload: after this many
// reloads in a row without a load going through, the window is left as it is.
constexpr int max_reloads_without_load = 3;
constexpr const char* setup_failed = "the web view could not be set up";

std::string text_of(const std::optional<std::wstring>& text) {
    return text ? base::utf8_from_wide(*text) : std::string();
}

// Lets TRY leave on a failed HRESULT. Success codes other than S_OK, such as S_FALSE, count as
// success.
base::Result<void> check(HRESULT result) {
    if (FAILED(result))
        return runtime_error(setup_failed, result);
    return {};
}

// Passes an event of the view on to a member of the host while the host exists.
template <typename Callback, typename Args>
auto forward_to(std::weak_ptr<WebViewHost> host, void (WebViewHost::*member)(Args&)) {
    return Callback::make([host = std::move(host), member](ICoreWebView2*, Args* args) -> HRESULT {
        // The locked pointer keeps the host alive until the member returns, even if the member's
        // callbacks make the owner drop it.
        if (auto self = host.lock(); self && args != nullptr)
            ((*self).*member)(*args);
        return S_OK;
    });
}

} // namespace

WebViewHost::WebViewHost(Window& window, MainWindowOptions options, MainQueue& queue, WebViewEvents events)
    : m_window(window), m_options(std::move(options)), m_queue(queue), m_events(std::move(events)) {}

// After an explicit close this does nothing; after a setup that failed halfway it is what closes
// the controller.
WebViewHost::~WebViewHost() {
    close();
}

base::Result<std::shared_ptr<WebViewHost>> WebViewHost::create(ICoreWebView2Environment& environment,
                                                               HWND parent, Window& window,
                                                               MainWindowOptions options, MainQueue& queue,
                                                               WebViewEvents events) {
    auto controller = TRY(create_webview2_controller(environment, parent));
    // The host must belong to a shared_ptr before build runs: add_handlers calls weak_from_this,
    // which would be empty otherwise, and the handlers would then ignore every event.
    auto host = std::make_shared<WebViewHost>(window, std::move(options), queue, std::move(events));
    TRY(host->build(std::move(controller)));
    return host;
}

base::Result<void> WebViewHost::build(ComPtr<ICoreWebView2Controller> controller) {
    // Stored before anything can fail, so that the destructor closes the controller whichever
    // later step returns an error.
    m_controller = std::move(controller);
    ComPtr<ICoreWebView2> core;
    TRY(check(m_controller->get_CoreWebView2(core.put())));
    // Downloads came with the fourth version of the view, user agents with the second of its settings.
    m_view = core.query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    if (!m_view)
        return base::Error{"this WebView2 runtime is too old for Quillory: please update it"};
    ComPtr<ICoreWebView2Settings> settings;
    TRY(check(m_view->get_Settings(settings.put())));
    auto agent_settings = settings.query<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2);
    if (!agent_settings)
        return base::Error{"this WebView2 runtime is too old for Quillory: please update it"};
    TRY(check(settings->put_IsWebMessageEnabled(TRUE)));
    TRY(check(agent_settings->put_UserAgent(base::wide_from_utf8(m_options.user_agent).c_str())));
    // The colour is optional, unlike the interfaces above: a runtime without it still gets a
    // working view.
    if (auto colours = m_controller.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
        colours->put_DefaultBackgroundColor(background);
    // One handler serves every execute_script call, as no script's result or failure is looked at.
    m_script_done = ScriptExecuted::make([](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    // Registered before the first Navigate, so that the first load is already subject to the
    // navigation rule and no early message is missed.
    TRY(add_handlers());

    // The bridge must be in place before the first document's scripts run, which it is only once the
    // runtime has said so.
    auto added = std::make_shared<std::optional<HRESULT>>();
    // The callback shares ownership of the result slot, so it can still write there if the wait
    // fails and build has already returned.
    TRY(check(m_view->AddScriptToExecuteOnDocumentCreated(
        page_bridge_script.data(), ScriptAdded::make([added](HRESULT result, LPCWSTR) -> HRESULT {
                                       *added = result;
                                       return S_OK;
                                   }).get())));
    // The runtime delivers the completion through this thread's message loop. Blocking without
    // handling messages would wait for ever.
    TRY(run_messages_until([&] { return added->has_value(); }));
    // The check above covers the request; this one covers the outcome reported later.
    TRY(check(**added));
    // Success here means only that loading has begun. How it ends is told to
    // on_navigation_completed.
    return check(m_view->Navigate(base::wide_from_utf8(m_options.url).c_str()));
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
        // Recorded only after the add succeeded, so a setup that fails midway undoes just what was
        // registered. The raw view pointer is valid because close runs the removals before it
        // releases m_view.
        m_removals.push_back([view, remove, token] { (view->*remove)(token); });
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

// A script that cannot run now is dropped, not kept for the next document.
void WebViewHost::execute_script(const std::string& script) {
    if (takes_scripts())
        m_view->ExecuteScript(base::wide_from_utf8(script).c_str(), m_script_done.get());
}

// Does nothing once the view is closed, as do the two methods below, so the window need not check
// before passing on a late size or move message.
void WebViewHost::set_bounds(const RECT& bounds) {
    if (m_controller)
        m_controller->put_Bounds(bounds);
}

void WebViewHost::set_visible(bool visible) {
    if (m_controller)
        m_controller->put_IsVisible(visible ? TRUE : FALSE);
}

void WebViewHost::parent_moved() {
    if (m_controller)
        m_controller->NotifyParentWindowPositionChanged();
}

// Safe to repeat: the null controller ends a second call at once. The order matters, because the
// removals need a live view, and Close needs the controller that is released last.
void WebViewHost::close() {
    if (!m_controller)
        return;
    for (auto& remove : m_removals)
        remove();
    m_removals.clear();
    m_controller->Close();
    m_view.reset();
    m_controller.reset();
}

void WebViewHost::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs& args) {
    auto url = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Uri(uri); }));
    // Cancelling leaves the current document in place. The reload after a lost page process also
    // comes through here, so the rule must allow the options' own address.
    if (!m_options.allow_navigation(url))
        args.put_Cancel(TRUE);
}

// The end of a navigation clears the flag whatever its outcome, but only a success resets the
// count, so a failed reload does not earn the page a fresh set of tries.
void WebViewHost::on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs& args) {
    *m_events.page_gone = false;
    BOOL succeeded = FALSE;
    if (SUCCEEDED(args.get_IsSuccess(&succeeded)) && succeeded)
        m_reloads_without_load = 0;
}

// An allowed request is left unhandled, and the runtime then opens a window of its own.
void WebViewHost::on_new_window(ICoreWebView2NewWindowRequestedEventArgs& args) {
    auto url = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Uri(uri); }));
    // Handled with no new view given: no window opens.
    if (!m_options.allow_new_window(url))
        args.put_Handled(TRUE);
}

void WebViewHost::on_download_starting(ICoreWebView2DownloadStartingEventArgs& args) {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    // Without the operation there is no address to ask about and no end to watch, so the download
    // goes on under the runtime's defaults.
    if (FAILED(args.get_DownloadOperation(operation.put())) || !operation)
        return;
    DownloadStart start;
    auto proposed = co_task_text([&](LPWSTR* path) { return args.get_ResultFilePath(path); });
    if (proposed && !proposed->empty())
        start.proposed_destination = std::filesystem::path(*proposed);
    start.url = text_of(co_task_text([&](LPWSTR* uri) { return operation->get_Uri(uri); }));
    // When the rule names no destination, the path the runtime proposed stands.
    if (auto destination = m_options.download_destination(start))
        args.put_ResultFilePath(destination->c_str());

    // The end is the first state other than in progress; a download resumed after that is not told of
    // again.
    auto ended = DownloadStateChanged::make(
        [host = weak_from_this(), told = false](ICoreWebView2DownloadOperation* download,
                                                IUnknown*) mutable -> HRESULT {
            auto self = host.lock();
            COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
            if (!self || told || download == nullptr || FAILED(download->get_State(&state)) ||
                state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
                return S_OK;
            // Set before the callback below, so a further state change that arrives while it runs
            // is not reported as a second end.
            told = true;
            std::optional<std::filesystem::path> final_path;
            // Asked for again at the end, since the path may differ from the one first proposed.
            auto path = co_task_text([&](LPWSTR* result) { return download->get_ResultFilePath(result); });
            if (path && !path->empty())
                final_path = std::filesystem::path(*path);
            // Completed gives true. An interrupted download gives false, with a path if the
            // runtime still names one.
            self->m_options.download_finished(self->m_window, state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED,
                                              final_path);
            return S_OK;
        });
    EventRegistrationToken token{};
    // The token is not kept, because the handler stays with the operation and goes idle once the
    // host is gone.
    operation->add_StateChanged(ended.get(), &token);
}

void WebViewHost::on_web_message(ICoreWebView2WebMessageReceivedEventArgs& args) {
    auto source = text_of(co_task_text([&](LPWSTR* uri) { return args.get_Source(uri); }));
    // The bridge script posts strings. For a page that posts an object itself this fails, and the
    // object's JSON is read instead, so postMessage({call: 1, doc: "ab", name: "x"}) is parsed
    // like the equivalent string.
    auto text = co_task_text([&](LPWSTR* message) { return args.TryGetWebMessageAsString(message); });
    if (!text)
        text = co_task_text([&](LPWSTR* message) { return args.get_WebMessageAsJson(message); });
    auto message = text_of(text);
    auto call = parse_bridge_call(message);
    if (!call) {
        // {"call": 3, "doc": "ab"} has no name but has an address, so call 3 is answered with an
        // error. Text without an address is dropped.
        if (auto address = unreadable_call_address(message))
            post_answer(bridge_answer(*address, base::Error{unreadable_call}));
        return;
    }
    m_events.page_call(page_call_for(std::move(*call), std::move(source), m_window.label(), m_queue,
                                     [host = weak_from_this()](std::string answer) {
                                         // The answer may come long after the call; if the host is
                                         // gone by then, it is dropped.
                                         if (auto self = host.lock())
                                             self->post_answer(answer);
                                     }));
}

void WebViewHost::post_answer(const std::string& answer) {
    // Sent as JSON so that the script receives an object. A message sent as a string would fail
    // its typeof test and leave the promise pending.
    if (m_view)
        m_view->PostWebMessageAsJson(base::wide_from_utf8(answer).c_str());
}

// The page's process crashed or was killed, and the view shows an error page. As on Linux, the
// window loads the front end again; everything native runs on. What is raised for the page until the
// new document is in place has nowhere to go and is dropped. Without its browser process the view is
// closed for good, and so is the program.
void WebViewHost::on_process_failed(ICoreWebView2ProcessFailedEventArgs& args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    if (FAILED(args.get_ProcessFailedKind(&kind)))
        return;
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        *m_events.page_gone = true;
        m_events.browser_gone();
        return;
    }
    // Other kinds, such as a page process that merely stopped responding, leave the document in
    // place and cause no reload.
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        return;
    *m_events.page_gone = true;
    // With the limit of 3, losses at counts 0, 1 and 2 each reload. A fourth without a successful
    // load between finds 3 and stops, with the flag still set, so scripts go on being dropped.
    if (m_reloads_without_load >= max_reloads_without_load)
        return;
    ++m_reloads_without_load;
    // Loads the starting address, not the one the page had reached, so the front end begins
    // afresh.
    m_view->Navigate(base::wide_from_utf8(m_options.url).c_str());
}

} // namespace quillory::platform
