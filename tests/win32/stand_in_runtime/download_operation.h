/*
 * Declares the download object shared by the web view, which steers it with the plain C++ methods,
 * and the host, which watches it through the COM ones. The state starts as in progress and leaves
 * it through complete or interrupt. The result path must be set before complete, which reads it
 * only then. Two handler lists carry the news to the host.
 */
#pragma once

// One download of the web view. It runs until the test ends it: then its bytes are written to the
// result path (making a missing folder, replacing a file there) and StateChanged fires.

#include "com_object.h"
#include "handlers.h"

#include "platform/win32/webview2.h"

#include <string>

namespace stand_in {

class DownloadOperation final
    : public ComObject<ICoreWebView2DownloadOperation, IID_ICoreWebView2DownloadOperation> {
  public:
    // The content is held in memory until complete writes it. The address, disposition and type
    // have no setters and stay as given here.
    DownloadOperation(std::wstring uri, std::wstring disposition, std::wstring mime, std::string content);

    // Only stores the path; no file or folder is touched until complete.
    void set_result_path(std::wstring path) { m_result_path = std::move(path); }
    const std::wstring& result_path() const { return m_result_path; }
    COREWEBVIEW2_DOWNLOAD_STATE state() const { return m_state; }
    // Nothing when the download is already over.
    void complete();
    // Leaves the disk alone: no partial file is written, and the received count stays as it was.
    void interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason);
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
    // Raw bytes, not text to be converted; their number is also the total size reported.
    std::string m_content;
    // Empty until set_result_path is called.
    std::wstring m_result_path;
    // Either 0 or the full content size, never a value between.
    INT64 m_received = 0;
    COREWEBVIEW2_DOWNLOAD_STATE m_state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    // Stays at none while the download runs and after it completes; only an interruption gives
    // another value.
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON m_reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    Handlers<ICoreWebView2StateChangedEventHandler> m_state_changed;
    Handlers<ICoreWebView2BytesReceivedChangedEventHandler> m_bytes_received_changed;
};

} // namespace stand_in
