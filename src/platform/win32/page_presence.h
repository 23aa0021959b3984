#pragma once

// Whether a document is there to take scripts: not from the end of the page's process until the
// reloaded document is in place, nor once the browser process is gone. The web view host owns it and
// changes it on the main thread; the window reads it from any thread, so what is raised for the page
// meanwhile is dropped.

#include <atomic>

namespace quillory::platform::win32 {

class PagePresence {
  public:
    bool gone() const { return m_gone; }
    void set_gone(bool gone) { m_gone = gone; }

  private:
    std::atomic<bool> m_gone = false;
};

} // namespace quillory::platform::win32
