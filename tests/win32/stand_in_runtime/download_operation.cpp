/*
 * Carries one download between in progress, interrupted and completed, with its content held in
 * memory from the start. The state changers check the current state, then go through end, which
 * stores state and reason and fires StateChanged. The COM methods on top are thin: those that are
 * implemented check the thread, then call a state changer, hand out a field or edit a handler
 * list. The result path must be set before complete, which writes to it.
 */
#include "download_operation.h"

#include "control_channel.h"
#include "text.h"

#include <filesystem>
#include <fstream>

namespace stand_in {

DownloadOperation::DownloadOperation(std::wstring uri, std::wstring disposition, std::wstring mime,
                                     std::string content)
    : ComObject("DownloadOperation"), m_uri(std::move(uri)), m_disposition(std::move(disposition)),
      m_mime(std::move(mime)), m_content(std::move(content)) {}

// Writes the content in one go, so the host sees one BytesReceivedChanged and then one
// StateChanged. A failed write gives only StateChanged, with INTERRUPTED and FILE_FAILED, and
// m_received stays 0.
void DownloadOperation::complete() {
    if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        return;
    std::filesystem::path path(m_result_path);
    std::error_code failed;
    // The error_code overload does not throw; if the folder cannot be made, the open below fails
    // and the check after close ends the download.
    std::filesystem::create_directories(path.parent_path(), failed);
    // The runtime replaces a file that is there, as documented: the test hears whether one was.
    bool replaced = std::filesystem::exists(path, failed);
    send_event({{"event", "download_written"}, {"path", utf8(m_result_path)}, {"replaced", replaced}});
    // Opening creates or empties the file, so the check for an old one has to come first.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(m_content.data(), static_cast<std::streamsize>(m_content.size()));
    file.close();
    // Tested after close, since close flushes and a full disk may show only there; a failed open
    // leaves the stream failed as well.
    if (!file) {
        end(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED);
        return;
    }
    // Set before the event, so a handler that asks for BytesReceived gets the full size.
    m_received = static_cast<INT64>(m_content.size());
    m_bytes_received_changed.fire(static_cast<ICoreWebView2DownloadOperation*>(this),
                                  static_cast<IUnknown*>(nullptr));
    end(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);
}

// Pausing, cancelling and failing all land in INTERRUPTED; the reason and m_can_resume tell them
// apart. After a pause m_can_resume is true, so Cancel passes the guard, clears it and fires
// StateChanged again with USER_CANCELED. A second Cancel finds it false and does nothing.
void DownloadOperation::interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason, bool resumable) {
    // A cancel also ends a paused download.
    bool cancels_paused = reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED && m_can_resume;
    if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS && !cancels_paused)
        return;
    m_can_resume = resumable;
    end(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, reason);
}

void DownloadOperation::pause() {
    interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED, true);
}

void DownloadOperation::resume() {
    if (m_state != COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED || !m_can_resume)
        return;
    // Keeps m_can_resume false while the download is in progress, so a file failure in complete
    // cannot be resumed.
    m_can_resume = false;
    end(COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);
}

std::vector<std::string> DownloadOperation::registered() const {
    std::vector<std::string> events;
    if (!m_state_changed.empty())
        events.push_back("StateChanged");
    if (!m_bytes_received_changed.empty())
        events.push_back("BytesReceivedChanged");
    return events;
}

// Also used by resume to go back to IN_PROGRESS. Both fields are stored before firing, so handlers
// read the new pair; the event carries no arguments, hence the null.
void DownloadOperation::end(COREWEBVIEW2_DOWNLOAD_STATE state,
                            COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    m_state = state;
    m_reason = reason;
    m_state_changed.fire(static_cast<ICoreWebView2DownloadOperation*>(this), static_cast<IUnknown*>(nullptr));
}

// fire works on its own copy of the list, so clearing from inside a handler does not cut short a
// round under way.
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
HRESULT DownloadOperation::get_TotalBytesToReceive(INT64* total) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_value(total, static_cast<INT64>(m_content.size()));
}
// Either 0 or the full size, as nothing is counted in between.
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
// S_OK also when the download has already ended and nothing changes.
HRESULT DownloadOperation::Cancel() {
    STAND_IN_ON_WINDOW_THREAD();
    interrupt(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
    return S_OK;
}
HRESULT DownloadOperation::Pause() {
    STAND_IN_ON_WINDOW_THREAD();
    pause();
    return S_OK;
}
HRESULT DownloadOperation::Resume() {
    STAND_IN_ON_WINDOW_THREAD();
    resume();
    return S_OK;
}
HRESULT DownloadOperation::get_CanResume(BOOL* can_resume) {
    STAND_IN_ON_WINDOW_THREAD();
    return give_flag(can_resume, m_can_resume);
}

} // namespace stand_in
