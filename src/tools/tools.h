#pragma once

// The tool kit's shared state: two one-byte flags that the tool_do task, the download thread and the
// exit handler read and write without a lock. At most one download thread runs, because only the
// caller that turns the busy flag on starts one.

#include <atomic>

namespace quillory_lib::tools {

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

  private:
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
};

} // namespace quillory_lib::tools
