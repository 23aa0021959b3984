/*
 * Plays both ends of a web view for a test: the host calls the COM methods, the test drives the
 * page through the methods that return JSON, and what either side causes is told to the test with
 * send_event. A page action builds an args object, fires the matching handler list with it and
 * then reads the handlers' verdict back from the same object. Host navigations, completion
 * callbacks and the error page go through post, so they run from the loop and not inside the call
 * that asked for them. close() reports what is still registered, sets m_closed and empties the
 * handler lists.
 */
#include "web_view.h"

#include "control_channel.h"
#include "event_args.h"
#include "ledger.h"
#include "loop.h"
#include "text.h"

#include <utility>

namespace stand_in {

namespace {

// Answers a host's completion handler from a posted task, so the host sees its own call return
// first. A null handler means the host wants no answer, and nothing is posted.
template <typename Handler> void complete_later(Handler* handler, HRESULT result, std::wstring text) {
    if (handler == nullptr)
        return;
    watch_host_object(handler);
    // The task holds its own reference to the handler and its own copy of the text, since the
    // caller's are gone by the time it runs. The pointer from c_str() is good for the length of
    // Invoke only.
    post([handler = Ref<Handler>::share(handler), result, text] { handler->Invoke(result, text.c_str()); });
}

} // namespace

// The environment is kept as a bare pointer with no reference taken, while the settings object is
// made here and owned until close() drops it.
WebView::WebView(ICoreWebView2Environment* environment)
    : ComObject("CoreWebView2"), m_environment(environment),
      m_settings(Ref<Settings>::adopt(new Settings())) {}

// Runs one navigation from start to end in a single call: the starting event, the document unless
// a handler cancelled, then the completed event. Both the test's command and the task posted by
// navigate_later come through here, the latter with user_initiated false.
nlohmann::json WebView::navigate_from_page(const std::wstring& uri, bool user_initiated) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    // The same id goes into the starting and completed args, so a host can pair them. The first
    // navigation gets 1.
    UINT64 id = m_next_navigation++;
    auto args = Ref<NavigationStartingArgs>::adopt(new NavigationStartingArgs(uri, user_initiated, id));
    m_navigation_starting.fire(self(), static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
    // Read straight after the handlers return: cancelling a navigation has no deferral here,
    // unlike a new window or a download.
    bool cancelled = args->cancelled();
    send_event(
        {{"event", "navigation"}, {"uri", utf8(uri)}, {"user", user_initiated}, {"cancelled", cancelled}});
    // A page that takes its process down as it loads: no document, and the runtime's error page.
    if (!cancelled && m_crash_loads) {
        // The address counts as loaded even though its process dies, so get_Source and a later
        // Reload use the page that crashed.
        m_source = uri;
        send_event({{"event", "load_crashed"}, {"uri", utf8(uri)}});
        // The completed event for this path comes from the task that fail_process posts, under a
        // new id: a crash in navigation 1 is followed by a failed completion with id 2 if nothing
        // else navigates in between. That is why the code returns before the normal completion
        // below.
        fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        return {{"cancelled", false}};
    }
    if (!cancelled) {
        // A cancelled navigation skips this, so the source stays that of the page before.
        m_source = uri;
        nlohmann::json scripts = nlohmann::json::array();
        for (const Script& script : m_scripts)
            scripts.push_back(utf8(script.text));
        // The scripts are listed in the order they were added, and before the completed event, so
        // the test sees the document first.
        send_event({{"event", "document"}, {"uri", utf8(uri)}, {"scripts", scripts}});
    }
    // A cancelled navigation still completes, as a failure with OPERATION_CANCELED. On success the
    // status is UNKNOWN, and the success flag is what tells the two apart.
    auto completed = Ref<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(
        !cancelled,
        cancelled ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
        id));
    m_navigation_completed.fire(self(),
                                static_cast<ICoreWebView2NavigationCompletedEventArgs*>(completed.get()));
    return {{"cancelled", cancelled}};
}

// The reply is an empty object, because the outcome may not be known yet when this returns. It
// reaches the test as a new_window event once the deferrals are done.
nlohmann::json WebView::request_new_window(const std::wstring& uri, bool user_initiated) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    auto args = Ref<NewWindowArgs>::adopt(new NewWindowArgs(uri, user_initiated));
    m_new_window_requested.fire(self(), static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
    // Neither handled nor given a window of the host's: the runtime opens a popup of its own.
    args->deferrals().when_done([args, uri] {
        // A popup is reported only if the handler did neither thing: handled false with no window
        // given makes popup true, while either one alone makes it false.
        send_event({{"event", "new_window"},
                    {"uri", utf8(uri)},
                    {"handled", args->handled()},
                    {"popup", !args->handled() && !args->new_window_given()},
                    {"host_window", args->new_window_given()}});
    });
    return nlohmann::json::object();
}

// Keys left out of the command take the defaults given here, but a key that holds a value of the
// wrong type makes value() throw. The reply carries the id that end_download takes.
nlohmann::json WebView::start_download(const nlohmann::json& download) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    int id = m_next_download++;
    auto operation = Ref<DownloadOperation>::adopt(new DownloadOperation(
        wide(download.value("uri", "")), wide(download.value("disposition", "")),
        wide(download.value("mime", "application/octet-stream")), download.value("content", "")));
    // Stored before the handlers run, so a close() from inside one of them finds the operation and
    // drops its handlers too.
    m_downloads.emplace(id, operation);
    auto args = Ref<DownloadStartingArgs>::adopt(
        new DownloadStartingArgs(operation.get(), wide(download.value("path", ""))));
    m_download_starting.fire(self(), static_cast<ICoreWebView2DownloadStartingEventArgs*>(args.get()));
    // The task holds references to the args and the operation, which must outlive this call if a
    // handler took a deferral. The path is read here and not earlier, because the host may choose
    // it while the deferral is open.
    args->deferrals().when_done([this, args, operation, id] {
        operation->set_result_path(args->result_path());
        send_event({{"event", "download"},
                    {"download", id},
                    {"path", utf8(args->result_path())},
                    {"cancelled", args->cancelled()},
                    {"handled", args->handled()}});
        // A download refused at the start is the one kind that leaves the map before close():
        // end_download then answers "no such download" for its id.
        if (args->cancelled()) {
            operation->interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
            m_downloads.erase(id);
        }
    });
    return {{"download", id}};
}

// The runtime keeps every download it started, ended or not, for as long as the web view lives: its
// download dialog lists them, and a paused one may go on.
nlohmann::json WebView::end_download(int id, const std::string& how) {
    auto found = m_downloads.find(id);
    // This also covers a closed web view, since close() empties the map, so m_closed needs no
    // check of its own.
    if (found == m_downloads.end())
        return {{"error", "no such download"}};
    // A copy of the reference, not the map's entry: a state handler that closes the web view
    // clears the map, and the operation is still read below.
    auto operation = found->second;
    // A word that matches none of these falls to the last branch and breaks the download off for
    // good, without the flag that "broken_off" passes.
    if (how == "completed")
        operation->complete();
    else if (how == "cancelled")
        operation->interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
    else if (how == "paused")
        operation->pause();
    else if (how == "resumed")
        operation->resume();
    else if (how == "broken_off") // the network went, and the download can go on from where it was
        operation->interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED, true);
    else
        operation->interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED);
    BOOL can_resume = FALSE;
    operation->get_CanResume(&can_resume);
    return {{"path", utf8(operation->result_path())},
            {"state", static_cast<int>(operation->state())},
            {"can_resume", can_resume != FALSE}};
}

// With web messages turned off in the settings the page's message is dropped before any handler
// sees it. "delivered" true means the handlers were fired, even if none was registered.
nlohmann::json WebView::receive_message(const std::wstring& source, const std::wstring& json) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    if (!m_settings->web_messages_enabled())
        return {{"delivered", false}};
    auto args = Ref<WebMessageArgs>::adopt(new WebMessageArgs(source, json));
    m_web_message_received.fire(self(), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
    return {{"delivered", true}};
}

// Fires ProcessFailed and then plays out what the failure leads to for two kinds: the browser's
// exit closes the web view, and the render process's exit posts an error page. Other kinds end
// with the event.
nlohmann::json WebView::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    auto args = Ref<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    // Set just while the handlers run, so that Navigate and Reload can tell a call made from
    // inside one. The error page's task runs after it is cleared.
    m_in_process_failed = true;
    m_process_failed.fire(self(), static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
    m_in_process_failed = false;
    // The browser process gone takes the web view with it.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        close();
    // The page's process gone: the runtime shows its own error page in a new one, once the handlers
    // have returned. It is a navigation that did not succeed.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
        // Keeps the web view alive until the posted task has run, and is paired with the Release
        // at its end. That Release may be the last one, so nothing in the task may touch the
        // object after it.
        AddRef();
        post([this] {
            // The host may have closed the web view between the failure and this task, in which
            // case there is no error page to show.
            if (!m_closed) {
                send_event({{"event", "error_page"}});
                auto completed = Ref<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(
                    false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, m_next_navigation++));
                m_navigation_completed.fire(
                    self(), static_cast<ICoreWebView2NavigationCompletedEventArgs*>(completed.get()));
            }
            Release();
        });
    }
    return nlohmann::json::object();
}

nlohmann::json WebView::crash_loads(bool crash) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    m_crash_loads = crash;
    return nlohmann::json::object();
}

// Letting go starts the waiting addresses in the order they came. Navigations that the test starts
// itself are not held.
nlohmann::json WebView::hold_navigations(bool hold) {
    if (m_closed)
        return {{"error", "the web view is closed"}};
    // Must change before the loop: with m_holding still true, navigate_later would put each
    // address straight back into m_held.
    m_holding = hold;
    if (!hold) {
        // The list is emptied before the first address is posted, so a second release cannot start
        // the same navigation again.
        for (std::wstring& uri : std::exchange(m_held, {}))
            navigate_later(std::move(uri));
    }
    return nlohmann::json::object();
}

// Works on a closed web view too: the settings are gone by then and are reported as null, while
// the source and scripts remain.
nlohmann::json WebView::report() const {
    nlohmann::json scripts = nlohmann::json::array();
    for (const Script& script : m_scripts)
        scripts.push_back(utf8(script.text));
    return {{"source", utf8(m_source)},
            {"settings", m_settings ? m_settings->report() : nlohmann::json()},
            {"scripts", scripts},
            {"closed", m_closed}};
}

// Reached from outside, from a browser process failure and from the last release, so a repeated
// call has to do nothing. The order matters: the report reads the handler lists and downloads
// before they are cleared.
void WebView::close() {
    if (m_closed)
        return;
    // What the host left registered: Close releases it, but a host that keeps its tokens removes them.
    nlohmann::json registered = nlohmann::json::array();
    const std::pair<const char*, bool> events[] = {{"NavigationStarting", !m_navigation_starting.empty()},
                                                   {"NavigationCompleted", !m_navigation_completed.empty()},
                                                   {"ProcessFailed", !m_process_failed.empty()},
                                                   {"WebMessageReceived", !m_web_message_received.empty()},
                                                   {"NewWindowRequested", !m_new_window_requested.empty()},
                                                   {"DownloadStarting", !m_download_starting.empty()}};
    for (const auto& [name, left] : events)
        if (left)
            registered.push_back(name);
    // Handlers on a download count as well, each written as "download 2 " and the event's name, so
    // the test can tell whose they were.
    for (const auto& [id, operation] : m_downloads)
        for (const auto& name : operation->registered())
            registered.push_back("download " + std::to_string(id) + " " + name);
    send_event({{"event", "closing"}, {"registered", registered}});
    // Set before the handlers are let go: if releasing one calls back into this object, it already
    // finds it closed.
    m_closed = true;
    m_navigation_starting.clear();
    m_navigation_completed.clear();
    m_process_failed.clear();
    m_web_message_received.clear();
    m_new_window_requested.clear();
    m_download_starting.clear();
    for (auto& [id, operation] : m_downloads)
        operation->drop_handlers();
    m_downloads.clear();
    m_settings.reset();
}

// The runtime is still making its error page while the handlers run: a load started there races it.
void WebView::note_if_inside_process_failed(const char* method) {
    if (m_in_process_failed)
        report_fault(std::string(method) + " called from inside the ProcessFailed handler");
}

// While held, the address waits in m_held and no task is posted. Otherwise the task takes a
// reference to the web view, so a host that lets go before it runs does not leave it with a dead
// object; after a close, navigate_from_page turns it away.
void WebView::navigate_later(std::wstring uri) {
    if (m_holding) {
        m_held.push_back(std::move(uri));
        return;
    }
    AddRef();
    post([this, uri] {
        navigate_from_page(uri, false);
        Release();
    });
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    STAND_IN_OPEN();
    // m_settings is null after close(), so the open check has to stay ahead of any use of it. The
    // caller gets a reference of its own and must release it.
    if (settings == nullptr)
        return E_POINTER;
    *settings = m_settings.get();
    m_settings->AddRef();
    return S_OK;
}

// Before the first uncancelled navigation there is no source, and the host reads about:blank.
HRESULT WebView::get_Source(LPWSTR* uri) {
    STAND_IN_OPEN();
    return give_text(uri, m_source.empty() ? L"about:blank" : m_source);
}

// S_OK means the navigation was accepted, not that it ran; a handler may still cancel it later.
// The host_navigate event is sent at once, even while navigations are held.
HRESULT WebView::Navigate(LPCWSTR uri) {
    STAND_IN_OPEN();
    note_if_inside_process_failed("Navigate");
    std::wstring address = take_text(uri);
    if (address.find(L':') == std::wstring::npos)
        return E_INVALIDARG;
    send_event({{"event", "host_navigate"}, {"uri", utf8(address)}});
    navigate_later(std::move(address));
    return S_OK;
}

// The token filled in here is what the matching remove call takes. The other event pairs below
// work the same way, each on its own handler list.
HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_navigation_starting.add(handler, token);
}
HRESULT WebView::remove_NavigationStarting(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_navigation_starting.remove(token);
}
HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_navigation_completed.add(handler, token);
}
HRESULT WebView::remove_NavigationCompleted(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_navigation_completed.remove(token);
}
HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_process_failed.add(handler, token);
}
HRESULT WebView::remove_ProcessFailed(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_process_failed.remove(token);
}

// The script is kept for every later document until it is removed. Its id, "1" for the first, is
// handed to the completion handler, which is the host's only way to learn it.
HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    STAND_IN_OPEN();
    if (script == nullptr)
        return E_INVALIDARG;
    std::wstring id = std::to_wstring(m_next_script++);
    m_scripts.push_back({id, script});
    complete_later(handler, S_OK, id);
    return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    STAND_IN_OPEN();
    std::wstring which = take_text(id);
    // Ids are never empty or used twice, so a null or unknown id removes nothing, and the call
    // still succeeds.
    std::erase_if(m_scripts, [&](const Script& script) { return script.id == which; });
    return S_OK;
}

// The text goes to the test at once, so the order of scripts and posted messages is kept. Only the
// answer to the host comes later.
HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    STAND_IN_OPEN();
    if (script == nullptr)
        return E_INVALIDARG;
    send_event({{"event", "script"}, {"text", utf8(script)}});
    // Nothing runs, so every script's value is undefined, which comes back as "null".
    complete_later(handler, S_OK, L"null");
    return S_OK;
}

// Runs the current address through a whole new navigation, handlers and document scripts included.
// With no source yet the event's uri is empty, while the navigation goes to about:blank.
HRESULT WebView::Reload() {
    STAND_IN_OPEN();
    note_if_inside_process_failed("Reload");
    send_event({{"event", "reload"}, {"uri", utf8(m_source)}});
    navigate_later(m_source.empty() ? L"about:blank" : m_source);
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
    STAND_IN_OPEN();
    // Parsed with exceptions off, so bad text gives a discarded value and not a throw across the
    // COM boundary. A null pointer reads as empty text, which is not JSON, and is refused.
    auto message = nlohmann::json::parse(utf8(take_text(json)), nullptr, false);
    if (message.is_discarded())
        return E_INVALIDARG;
    send_event({{"event", "post"}, {"json", message}});
    return S_OK;
}

// Sent under "string" where the JSON form uses "json", so the test can tell the text "1" from the
// number 1. A null pointer posts an empty string.
HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
    STAND_IN_OPEN();
    send_event({{"event", "post"}, {"string", utf8(take_text(text))}});
    return S_OK;
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_web_message_received.add(handler, token);
}
HRESULT WebView::remove_WebMessageReceived(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_web_message_received.remove(token);
}
HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_new_window_requested.add(handler, token);
}
HRESULT WebView::remove_NewWindowRequested(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_new_window_requested.remove(token);
}
HRESULT WebView::get_Environment(ICoreWebView2Environment** environment) {
    STAND_IN_OPEN();
    if (environment == nullptr)
        return E_POINTER;
    *environment = m_environment;
    m_environment->AddRef();
    return S_OK;
}
HRESULT WebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
    STAND_IN_OPEN();
    return m_download_starting.add(handler, token);
}
HRESULT WebView::remove_DownloadStarting(EventRegistrationToken token) {
    STAND_IN_OPEN();
    return m_download_starting.remove(token);
}

} // namespace stand_in
