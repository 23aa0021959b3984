/*
 * Implements the objects that carry an event's facts to the handlers and bring their decisions
 * back. Getters copy stored values out, and setters only record a value, which the runtime reads
 * later through the plain accessors in the header. For an event that can be deferred, GetDeferral
 * counts a Deferral out through the Deferrals member, and its Complete counts it back in. The last
 * one back runs the callback left with when_done, so the runtime goes on only when the decisions
 * are final.
 */
#include "event_args.h"

#include "text.h"

#include <nlohmann/json.hpp>

namespace stand_in {

namespace {

// One deferral in the host's hands. It points at the counter inside its owner, so it holds a
// reference to that owner for as long as it may still use the counter. A null m_deferrals marks it
// as completed.
class Deferral final : public ComObject<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
  public:
    Deferral(IUnknown* owner, Deferrals* deferrals)
        : ComObject("Deferral"), m_owner(Ref<IUnknown>::share(owner)), m_deferrals(deferrals) {}

    HRESULT STDMETHODCALLTYPE Complete() override {
        STAND_IN_ON_WINDOW_THREAD();
        // A second Complete is refused, so one deferral cannot lower the count twice.
        if (m_deferrals == nullptr)
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        // The pointer is cleared before the call, because complete_one may run the waiting
        // callback and that could lead back here. The owner is let go only afterwards: its last
        // release may drop references that the callback still reads.
        std::exchange(m_deferrals, nullptr)->complete_one();
        m_owner.reset();
        return S_OK;
    }

  private:
    void on_last_release() override {
        // This only reports. The count is not lowered, so a callback waiting for this deferral
        // does not run.
        if (m_deferrals != nullptr)
            report_fault("a deferral released without being completed");
        m_owner.reset();
    }
    Ref<IUnknown> m_owner;
    Deferrals* m_deferrals;
};

} // namespace

// The new object starts with a count of 1, which becomes the caller's reference, so no AddRef is
// needed. A null out-pointer is turned down before the count goes up, as nobody could complete
// that deferral.
HRESULT Deferrals::hand_out(IUnknown* owner, ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr)
        return E_POINTER;
    ++m_outstanding;
    *deferral = new Deferral(owner, this);
    return S_OK;
}

// With nothing outstanding, then runs before this returns; otherwise it is kept, in place of one
// kept before. With two deferrals taken the count is 2: the first Complete leaves 1 and nothing
// runs, the second leaves 0 and runs it.
void Deferrals::when_done(std::function<void()> then) {
    if (m_outstanding == 0)
        then();
    else
        m_then = std::move(then);
}

// A handler may complete its deferral before it returns. The count is then back at 0 with m_then
// still empty, so nothing runs here and when_done later runs its callback at once. A stored
// callback is moved out before it is called, so it cannot run twice.
void Deferrals::complete_one() {
    if (--m_outstanding == 0 && m_then)
        std::exchange(m_then, nullptr)();
}

NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, bool user_initiated, UINT64 id)
    : ComObject("NavigationStartingEventArgs"), m_uri(std::move(uri)), m_user_initiated(user_initiated),
      m_id(id) {}

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(uri, m_uri);
}
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(value, m_user_initiated);
}
// The answer is fixed: every navigation is reported as not redirected.
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(value, false);
}
HRESULT NavigationStartingArgs::get_RequestHeaders(IUnknown**) {
    return E_NOTIMPL;
}
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(cancel, m_cancel);
}
// Any nonzero BOOL counts as true. With several handlers the last value put stands, so a later one
// can undo an earlier cancel.
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
    STAND_IN_ON_WINDOW_THREAD();
    m_cancel = cancel != FALSE;
    return S_OK;
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(id, m_id);
}

NavigationCompletedArgs::NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                 UINT64 id)
    : ComObject("NavigationCompletedEventArgs"), m_success(success), m_status(status), m_id(id) {}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(success, m_success);
}
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(status, m_status);
}
HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(id, m_id);
}

NewWindowArgs::NewWindowArgs(std::wstring uri, bool user_initiated)
    : ComObject("NewWindowRequestedEventArgs"), m_uri(std::move(uri)), m_user_initiated(user_initiated) {}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(uri, m_uri);
}
// Keeps its own reference to the window until the last release of the arguments. This does not
// mark the event as handled; put_Handled does that separately.
HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* window) {
    STAND_IN_ON_WINDOW_THREAD();
    m_new_window = Ref<ICoreWebView2>::share(window);
    return S_OK;
}
HRESULT NewWindowArgs::get_NewWindow(ICoreWebView2** window) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_new_window.copy_to(window);
}
HRESULT NewWindowArgs::put_Handled(BOOL handled) {
    STAND_IN_ON_WINDOW_THREAD();
    m_handled = handled != FALSE;
    return S_OK;
}
HRESULT NewWindowArgs::get_Handled(BOOL* handled) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(handled, m_handled);
}
HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* value) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(value, m_user_initiated);
}
// Passing this as the owner keeps the arguments referenced until Complete, even when the handler
// has dropped its own reference.
HRESULT NewWindowArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_deferrals.hand_out(this, deferral);
}
HRESULT NewWindowArgs::get_WindowFeatures(IUnknown**) {
    return E_NOTIMPL;
}

DownloadStartingArgs::DownloadStartingArgs(ICoreWebView2DownloadOperation* operation,
                                           std::wstring proposed_path)
    : ComObject("DownloadStartingEventArgs"),
      m_operation(Ref<ICoreWebView2DownloadOperation>::share(operation)),
      m_result_path(std::move(proposed_path)) {}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** operation) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_operation.copy_to(operation);
}
HRESULT DownloadStartingArgs::get_Cancel(BOOL* cancel) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(cancel, m_cancel);
}
HRESULT DownloadStartingArgs::put_Cancel(BOOL cancel) {
    STAND_IN_ON_WINDOW_THREAD();
    m_cancel = cancel != FALSE;
    return S_OK;
}
HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR* path) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(path, m_result_path);
}
HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR path) {
    STAND_IN_ON_WINDOW_THREAD();
    // An absolute path with the file's name, as documented.
    std::wstring given = take_text(path);
    // The length test comes first, so that given[2] can be read. C:\a.txt and C:/a.txt pass by the
    // drive form and \\server\share\a.txt by its two leading backslashes, while a.txt, \a.txt and
    // C:a.txt are refused.
    bool absolute = given.size() > 2 && ((given[1] == L':' && (given[2] == L'\\' || given[2] == L'/')) ||
                                         given.starts_with(L"\\\\"));
    // A refused path leaves the earlier one in place.
    if (!absolute)
        return E_INVALIDARG;
    m_result_path = std::move(given);
    return S_OK;
}
HRESULT DownloadStartingArgs::get_Handled(BOOL* handled) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(handled, m_handled);
}
HRESULT DownloadStartingArgs::put_Handled(BOOL handled) {
    STAND_IN_ON_WINDOW_THREAD();
    m_handled = handled != FALSE;
    return S_OK;
}
HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_deferrals.hand_out(this, deferral);
}

WebMessageArgs::WebMessageArgs(std::wstring source, std::wstring json)
    : ComObject("WebMessageReceivedEventArgs"), m_source(std::move(source)), m_json(std::move(json)) {}

HRESULT WebMessageArgs::get_Source(LPWSTR* source) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(source, m_source);
}
HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(json, m_json);
}
// Succeeds only when the message is a JSON string, and then gives the text without quotes and
// escapes: "hi" comes back as hi, while 5 or {"a":1} gives E_INVALIDARG. The out-pointer is set to
// null first, so the caller finds null after that failure.
HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
    STAND_IN_ON_WINDOW_THREAD();
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    // The last argument turns exceptions off, as none may cross a COM call. Malformed JSON then
    // gives a discarded value, which is not a string and so fails the next test.
    auto message = nlohmann::json::parse(utf8(m_json), nullptr, false);
    if (!message.is_string())
        return E_INVALIDARG;
    return give_text(text, wide(message.get<std::string>()));
}

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
    : ComObject("ProcessFailedEventArgs"), m_kind(kind) {}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(kind, m_kind);
}

} // namespace stand_in
