/*
 * Plays a download whose content is known from the start and whose end is decided from outside. It
 * stays in progress until complete writes the content to disk or interrupt, also reached through
 * Cancel, stops it. Both go through end, which records the outcome and then tells the StateChanged
 * handlers. The COM getters read the stored fields, so a handler sees the new values.
 */
#include "download_operation.h"

#include "text.h"

#include <filesystem>
#include <fstream>

namespace stand_in {

// Takes its texts by value and moves them in, so large content is not copied again.
DownloadOperation::DownloadOperation(std::wstring uri, std::wstring disposition, std::wstring mime,
                                     std::string content)
    : ComObject("DownloadOperation"), m_uri(std::move(uri)), m_disposition(std::move(disposition)),
      m_mime(std::move(mime)), m_content(std::move(content)) {}

void DownloadOperation::complete() {
    if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        return;
    std::filesystem::path path(m_result_path);
    std::error_code failed;
    // The error code overload keeps a failure from throwing. The code itself is not read: if the
    // folder is missing, the file fails to open and the check below catches it.
    std::filesystem::create_directories(path.parent_path(), failed);
    // Binary keeps newline bytes as they are, so the file matches the content byte for byte.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(m_content.data(), static_cast<std::streamsize>(m_content.size()));
    // Closed before the check, because buffered bytes may reach the disk only now and a failed
    // flush shows only in the stream's state.
    file.close();
    // A failure to open, write or close ends here as an interrupted download, with the received
    // count still 0.
    if (!file) {
        end(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
        return;
    }
    // Jumps from 0 to the full size in one step: with 5 bytes of content, handlers are told once
    // and read 5 of 5. It is set before the event so they don't read the old count.
    m_received = static_cast<INT64>(m_content.size());
    m_bytes_received_changed.fire(static_cast<ICoreWebView2DownloadOperation*>(this),
                                  static_cast<IUnknown*>(nullptr));
    end(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);
}

// Does nothing once the download is over, so a late Cancel can't turn a completed download into an
// interrupted one.
void DownloadOperation::interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    if (m_state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        end(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, reason);
}

void DownloadOperation::end(COREWEBVIEW2_DOWNLOAD_STATE state,
                            COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    // State and reason are both stored before the event, since handlers get no arguments and must
    // ask the sender for them.
    m_state = state;
    m_reason = reason;
    m_state_changed.fire(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
}

// Afterwards a later change of state reaches no handler added before this call.
void DownloadOperation::drop_handlers() {
    m_state_changed.clear();
    m_bytes_received_changed.clear();
}

HRESULT DownloadOperation::add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* handler,
                                                    EventRegistrationToken* token) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_bytes_received_changed.add(handler, token);
}
HRESULT DownloadOperation::remove_BytesReceivedChanged(EventRegistrationToken token) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_bytes_received_changed.remove(token);
}
// No end time is estimated, so neither the event nor the getter is offered.
HRESULT DownloadOperation::add_EstimatedEndTimeChanged(IUnknown*, EventRegistrationToken*) {
    return E_NOTIMPL;
}
HRESULT DownloadOperation::remove_EstimatedEndTimeChanged(EventRegistrationToken) {
    return E_NOTIMPL;
}
HRESULT DownloadOperation::add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                            EventRegistrationToken* token) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_state_changed.add(handler, token);
}
HRESULT DownloadOperation::remove_StateChanged(EventRegistrationToken token) {
    STAND_IN_ON_WINDOW_THREAD();
    return m_state_changed.remove(token);
}
HRESULT DownloadOperation::get_Uri(LPWSTR* uri) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(uri, m_uri);
}
HRESULT DownloadOperation::get_ContentDisposition(LPWSTR* disposition) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(disposition, m_disposition);
}
HRESULT DownloadOperation::get_MimeType(LPWSTR* mime) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(mime, m_mime);
}
// The full size is known at once, so it is the same before, during and after the download.
HRESULT DownloadOperation::get_TotalBytesToReceive(INT64* total) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(total, static_cast<INT64>(m_content.size()));
}
HRESULT DownloadOperation::get_BytesReceived(INT64* received) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(received, m_received);
}
HRESULT DownloadOperation::get_EstimatedEndTime(LPWSTR*) {
    return E_NOTIMPL;
}
HRESULT DownloadOperation::get_ResultFilePath(LPWSTR* path) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_text(path, m_result_path);
}
HRESULT DownloadOperation::get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(state, m_state);
}
HRESULT DownloadOperation::get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(reason, m_reason);
}
// Gives S_OK also when the download is already over, where interrupt changes nothing.
HRESULT DownloadOperation::Cancel() {
    STAND_IN_ON_WINDOW_THREAD();
    interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
    return S_OK;
}
HRESULT DownloadOperation::Pause() {
    return E_NOTIMPL;
}
HRESULT DownloadOperation::Resume() {
    return E_NOTIMPL;
}
// Fits Resume, which is not offered: an interrupted download stays interrupted.
HRESULT DownloadOperation::get_CanResume(BOOL* can_resume) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(can_resume, false);
}

} // namespace stand_in
