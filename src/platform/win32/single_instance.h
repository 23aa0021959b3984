#pragma once

// One running copy per session. The first start creates a mutex named after the identifier in the
// session's own namespace and holds it; a later start finds the running copy's main window by its
// class, lets that copy take the foreground, asks the window to restore itself and come forward, and
// ends. The system lets go of the mutex with its process however the process ends, so a copy that
// crashed holds up nothing.

#include "base/result.h"

#include <optional>
#include <string>

#include <windows.h>

namespace quillory::platform::win32 {

class SingleInstance {
  public:
    enum class Outcome {
        first,       // this copy runs, and holds the mutex
        handed_over, // the running copy's window has come forward; this one ends
    };

    // The first thing a start does, before any window, thread or file. An error means another copy
    // holds the mutex but neither answers nor ends.
    static base::Result<SingleInstance> claim(const std::string& identifier);

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance();

    Outcome outcome() const { return m_outcome; }

    // For a first copy that ends before it has a window, once nothing of it is needed any more: lets go
    // of the mutex now rather than at the end, so a later start runs instead of waiting for this one.
    // On the thread that claimed it.
    void let_go();

  private:
    SingleInstance(Outcome outcome, HANDLE mutex) : m_outcome(outcome), m_mutex(mutex) {}

    Outcome m_outcome;
    HANDLE m_mutex;
};

// For the main window's procedure, before anything else: a later start's hand-over restores the window
// if it is minimised and brings it forward, and gets its answer here; any other message gets nothing.
std::optional<LRESULT> answer_hand_over(HWND window, UINT message);

} // namespace quillory::platform::win32
