#pragma once

// The tool kit's shared state: two one-byte flags that the tool_do task, the download thread and the
// exit handler read and write without a lock, and the owner of the download thread. At most one
// download thread runs, because only the caller that turns the busy flag on starts one.

#include "base/result.h"
#include "base/thread_group.h"

#include <atomic>

namespace quillory::tools {

class Tools {
  public:
    // Any thread. Sets the busy flag and answers whether it was already set.
    bool claim_download() { return m_busy.exchange(true); }
    // The download thread, as the last step of its work.
    void release_download() { m_busy.store(false); }
    bool busy() const { return m_busy.load(); }

    void request_stop() { m_stop.store(true); }
    void clear_stop() { m_stop.store(false); }
    bool stop_requested() const { return m_stop.load(); }

    // The caller holds the busy flag. The download runs on a thread of this state's own, joined when the
    // state goes; the system's text when no thread can be made.
    template <typename Work> base::Result<void> start_download_thread(Work work) {
        return m_download_thread.start(std::move(work));
    }

  private:
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    base::ThreadGroup m_download_thread; // last: joined before the flags go
};

} // namespace quillory::tools
