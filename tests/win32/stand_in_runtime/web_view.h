/*
 * Declares one COM object with two faces: methods answering in JSON, which the test's commands
 * call, and the WebView2 interface, which the program under test calls. They meet in the private
 * state: the host's calls fill the handler lists and the script list, and the page side fires and
 * reports them. Interface methods with no behaviour here return E_NOTIMPL, so a program that
 * starts to need one gets an error and not a false success. Once close() has run, m_closed keeps
 * the page side from starting anything new.
 */
#pragma once

// The core web view. It loads no page and runs no script: a navigation fires NavigationStarting, and
// unless a handler cancels it, "creates the document", which the test hears of together with the
// scripts added to run at document creation. Scripts handed to ExecuteScript and messages posted to
// the page go to the test in the order given. The test's commands start the page's side: navigations,
// new-window requests, downloads, web messages, process failures.

#include "com_object.h"
#include "download_operation.h"
#include "handlers.h"
#include "settings.h"

#include "platform/win32/webview2.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace stand_in {

// ICoreWebView2_4 derives from the three older interfaces, so one base class carries all their
// methods. The ids listed after it are those of the whole chain, one for each version a host may
// ask for.
class WebView final : public ComObject<ICoreWebView2_4, IID_ICoreWebView2, IID_ICoreWebView2_2,
                                       IID_ICoreWebView2_3, IID_ICoreWebView2_4> {
  public:
    // Takes no reference to the environment, which must outlive this object.
    explicit WebView(ICoreWebView2Environment* environment);

    // The page's side, on the test's word. Each answers what the test should hear back.
    nlohmann::json navigate_from_page(const std::wstring& uri, bool user_initiated);
    // Answers at once with an empty object; what the host decided follows as an event, after its
    // deferrals.
    nlohmann::json request_new_window(const std::wstring& uri, bool user_initiated);
    // Reads uri, disposition, mime, content and path from the command, each with a default. The
    // answer holds the new download's id, and the host's decision follows as an event.
    nlohmann::json start_download(const nlohmann::json& download);
    // Takes the id from start_download and one of completed, cancelled, paused, resumed or
    // broken_off; other words count as a network failure. Answers the path, the state as a number
    // and whether the download can be resumed.
    nlohmann::json end_download(int id, const std::string& how);
    // The message is JSON text, and source is the address it claims to come from. Answers
    // "delivered" false if the host's settings turn web messages off.
    nlohmann::json receive_message(const std::wstring& source, const std::wstring& json);
    // May close the web view before it returns, if the kind is the browser process's exit.
    nlohmann::json fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    // While on, every document's process fails as it loads.
    nlohmann::json crash_loads(bool crash);
    // While held, the host's navigations and reloads wait, as on a slow network; they start once let go.
    nlohmann::json hold_navigations(bool hold);
    // May be called after close(), when the settings come back as null.
    nlohmann::json report() const;
    // Controller::Close: every handler goes, and every call after fails.
    void close();

    // Gives out the live settings object, so what the host changes through it takes effect for the
    // next message.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    // Wants an address with a colon in it and refuses others with E_INVALIDARG. The navigation
    // itself starts later.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    // Only navigation by address is played out, so a host that hands over HTML text gets a plain
    // refusal.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
    // The stubs from here on leave the token unwritten, so a host that ignores the result has
    // nothing valid to remove. Their handlers are typed IUnknown because they are never called.
    HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
    // Applies to documents created after the call, not to the one already there. The handler may
    // be null.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    // Succeeds for an id it does not know.
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    // The handler, if there is one, hears "null" later, since no script has a value here.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE CapturePreview(INT32, IStream*, IUnknown*) override { return E_NOTIMPL; }
    // Goes through navigate_later like Navigate, so it is held and can be cancelled in the same
    // way.
    HRESULT STDMETHODCALLTYPE Reload() override;
    // Refuses text that does not parse as JSON, where the string form below takes anything.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown*,
                                                                   EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, INT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR, INT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown**) override { return E_NOTIMPL; }
    // Hands out the pointer given to the constructor, with a reference added for the caller.
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
    HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, INT32) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override;

  private:
    // A host that lets go without closing still gets its leftover handlers reported, by the same
    // path as an explicit close; after one this does nothing.
    void on_last_release() override { close(); }
    // Host navigations and reloads start later, as WebView2's do.
    void navigate_later(std::wstring uri);
    // The method's name goes into the fault's text, so the test can say which call was made too
    // early.
    void note_if_inside_process_failed(const char* method);
    // The sender passed to the handlers. They are declared to take the first interface, so the
    // cast names it once here.
    ICoreWebView2* self() { return static_cast<ICoreWebView2*>(this); }

    ICoreWebView2Environment* m_environment; // the controller keeps it alive
    // Null after close().
    Ref<Settings> m_settings;
    // Goes from false to true once and never back.
    bool m_closed = false;
    // The last address that was not cancelled, the one that crashed as it loaded included. Empty
    // until then.
    std::wstring m_source;
    bool m_holding = false;
    // True only while the ProcessFailed handlers are running.
    bool m_in_process_failed = false;
    // Stays on until the test turns it off, so each uncancelled load fails, a reload too.
    bool m_crash_loads = false;
    // Addresses of host navigations and reloads that wait while m_holding is on, oldest first.
    std::vector<std::wstring> m_held;
    struct Script {
        std::wstring id;
        std::wstring text;
    };
    // In the order added, which is the order the test is told of them. close() leaves the list as
    // it is.
    std::vector<Script> m_scripts;
    // Counts up and is never set back, so an id whose script was removed is not given out again.
    int m_next_script = 1;
    // Shared by ordinary navigations and the runtime's error pages, so no two of them have the
    // same id.
    UINT64 m_next_navigation = 1;
    int m_next_download = 1;
    // Keyed by the id the test uses. An entry goes when the host cancels the download at its
    // start, or with all the others at close().
    std::map<int, Ref<DownloadOperation>> m_downloads;
    Handlers<ICoreWebView2NavigationStartingEventHandler> m_navigation_starting;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> m_navigation_completed;
    Handlers<ICoreWebView2ProcessFailedEventHandler> m_process_failed;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> m_web_message_received;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> m_new_window_requested;
    Handlers<ICoreWebView2DownloadStartingEventHandler> m_download_starting;
};

} // namespace stand_in
