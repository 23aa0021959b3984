/*
 * Each class here takes the event's facts in its constructor, offers them to the host through COM
 * methods, and gives the host's decisions back to the runtime through plain accessors such as
 * cancelled and handled. The classes for events that can be deferred contain a Deferrals; the
 * runtime passes its next step to when_done, which must wait until the handlers have returned,
 * because it runs the step at once if no deferral is out. References to other COM objects are
 * dropped in on_last_release, since these objects are never freed and their destructors do not
 * run.
 */
#pragma once

// The event arguments the web view hands its handlers, with deferrals for the events that have them.
// The web view reads what the handlers set once every handler has returned and every deferral taken
// has been completed.

#include "com_object.h"

#include "platform/win32/webview2.h"

#include <functional>
#include <string>

namespace stand_in {

// The deferrals taken from one event's arguments.
class Deferrals {
  public:
    // A new deferral, which keeps owner alive until it is completed.
    HRESULT hand_out(IUnknown* owner, ICoreWebView2Deferral** deferral);
    // After the handlers: runs then at once, or when the last deferral outstanding is completed.
    void when_done(std::function<void()> then);
    // Must be called once for each deferral handed out; a call too many would take the count below
    // zero, and a later when_done would then wait for nothing.
    void complete_one();

  private:
    // Deferrals handed out and not yet completed.
    int m_outstanding = 0;
    // Set only while when_done is waiting, and empty again before the callback runs.
    std::function<void()> m_then;
};

// Offers no deferral, so a handler has to decide about cancelling before it returns.
class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs,
                                                      IID_ICoreWebView2NavigationStartingEventArgs> {
  public:
    NavigationStartingArgs(std::wstring uri, bool user_initiated, UINT64 id);
    bool cancelled() const { return m_cancel; }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
    // Answers E_NOTIMPL and leaves the out-pointer untouched.
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

  private:
    std::wstring m_uri;
    bool m_user_initiated;
    // NavigationCompletedArgs carries an id too, by which a host can match the end of a navigation
    // to its start.
    UINT64 m_id;
    bool m_cancel = false;
};

// Has no setters: the outcome is fixed when the object is made. The success flag and the status
// are stored as given and not checked against each other, so the maker must pass a pair that
// agrees.
class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs,
                                                       IID_ICoreWebView2NavigationCompletedEventArgs> {
  public:
    NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id);

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

  private:
    bool m_success;
    COREWEBVIEW2_WEB_ERROR_STATUS m_status;
    UINT64 m_id;
};

// Giving a window and marking the event as handled are separate decisions, and neither setter
// touches the other's field. Both can still change after the handler has returned, for as long as
// a deferral is out.
class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs,
                                             IID_ICoreWebView2NewWindowRequestedEventArgs> {
  public:
    NewWindowArgs(std::wstring uri, bool user_initiated);
    bool handled() const { return m_handled; }
    bool new_window_given() const { return static_cast<bool>(m_new_window); }
    Deferrals& deferrals() { return m_deferrals; }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** features) override;

  private:
    // Without this the window given by the host would keep a reference for good and could turn up
    // among the objects still held.
    void on_last_release() override { m_new_window.reset(); }
    std::wstring m_uri;
    bool m_user_initiated;
    bool m_handled = false;
    Ref<ICoreWebView2> m_new_window;
    Deferrals m_deferrals;
};

// Starts with the proposed path, not cancelled and not handled, so an event that no handler
// touches goes ahead with those values.
class DownloadStartingArgs final
    : public ComObject<ICoreWebView2DownloadStartingEventArgs, IID_ICoreWebView2DownloadStartingEventArgs> {
  public:
    DownloadStartingArgs(ICoreWebView2DownloadOperation* operation, std::wstring proposed_path);
    bool cancelled() const { return m_cancel; }
    bool handled() const { return m_handled; }
    // Refers to the member itself, so a later put_ResultFilePath changes what the caller sees.
    // Read it once the deferrals are done.
    const std::wstring& result_path() const { return m_result_path; }
    Deferrals& deferrals() { return m_deferrals; }

    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;

  private:
    // Lets the download operation go with the arguments; the host can keep it longer by a
    // reference of its own.
    void on_last_release() override { m_operation.reset(); }
    Ref<ICoreWebView2DownloadOperation> m_operation;
    std::wstring m_result_path;
    bool m_cancel = false;
    bool m_handled = false;
    Deferrals m_deferrals;
};

// Keeps the message as JSON text only. The string form is worked out anew on each
// TryGetWebMessageAsString, so the two cannot disagree.
class WebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs,
                                              IID_ICoreWebView2WebMessageReceivedEventArgs> {
  public:
    WebMessageArgs(std::wstring source, std::wstring json);

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

  private:
    std::wstring m_source;
    std::wstring m_json;
};

// Carries just the kind of failure and takes no decision back from the handler.
class ProcessFailedArgs final
    : public ComObject<ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
  public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

  private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

} // namespace stand_in
