#pragma once

// One download of the web view. It runs until the test ends it: then its bytes are written to the
// result path (making a missing folder, replacing a file there) and StateChanged fires. As in WebView2,
// StateChanged fires for every change, not only for the end: a pause (the runtime's download dialog
// offers one) and an interruption it can resume from move it to INTERRUPTED with CanResume TRUE, and a
// resume back to IN_PROGRESS. Handlers stay until the host removes them or the web view closes.

#include "com_object.h"
#include "handlers.h"

#include "platform/win32/webview2.h"

#include <string>
#include <vector>

namespace stand_in {

class DownloadOperation final
    : public ComObject<ICoreWebView2DownloadOperation, IID_ICoreWebView2DownloadOperation> {
  public:
    // The content is held in memory until complete writes it. The address, disposition and type
    // have no setters and stay as given here.
    DownloadOperation(std::wstring uri, std::wstring disposition, std::wstring mime, std::string content);

    void set_result_path(std::wstring path) { m_result_path = std::move(path); }
    const std::wstring& result_path() const { return m_result_path; }
    COREWEBVIEW2_DOWNLOAD_STATE state() const { return m_state; }
    // Nothing when the download is not in progress.
    void complete();
    void interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason, bool resumable = false);
    // Nothing unless in progress, and paused or interrupted with a way back, in turn.
    void pause();
    void resume();
    // The events of the operation with handlers still registered.
    std::vector<std::string> registered() const;
    // The web view closed: the handlers go.
    void drop_handlers();

    HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* handler,
                                                       EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) override;
    // Estimated end times, Pause and Resume answer E_NOTIMPL; a host has to cope with that.
    HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(IUnknown*, EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                               EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* disposition) override;
    HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mime) override;
    HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* total) override;
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* received) override;
    HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) override;
    HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) override;
    HRESULT STDMETHODCALLTYPE Cancel() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Resume() override;
    HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* can_resume) override;

  private:
    // Runs when the last reference goes, so handlers are dropped even if the web view never asked
    // for it.
    void on_last_release() override { drop_handlers(); }
    // The one place that sets the state and fires StateChanged. It does not check the current
    // state; its callers do that first.
    void end(COREWEBVIEW2_DOWNLOAD_STATE state, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason);

    std::wstring m_uri;
    std::wstring m_disposition;
    std::wstring m_mime;
    std::string m_content;
    std::wstring m_result_path;
    INT64 m_received = 0;
    COREWEBVIEW2_DOWNLOAD_STATE m_state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON m_reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    bool m_can_resume = false;
    Handlers<ICoreWebView2StateChangedEventHandler> m_state_changed;
    Handlers<ICoreWebView2BytesReceivedChangedEventHandler> m_bytes_received_changed;
};

} // namespace stand_in
