#pragma once

// One running copy per session, by a mutex named after the identifier in the session's own namespace,
// which the first start creates and holds. A later start finds the running copy's main window by its
// class, lets that copy take the foreground, asks the window to restore itself and come forward, and
// ends. The system lets go of the mutex with its process.

#include "base/result.h"
#include "platform/single_instance.h"

#include <optional>
#include <string>

#include <windows.h>

namespace quillory::platform::win32 {

class SingleInstance final : public platform::SingleInstance {
  public:
    // First of all, the process takes the program's identity on the taskbar, before any window. An
    // error means another copy holds the mutex but neither answers nor ends.
    static base::Result<SingleInstance> claim(const std::string& identifier);

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    ~SingleInstance() override;

    // The window that a later start asks comes forward by itself (answer_hand_over); `present` says
    // whether this copy still has it to show.
    void answer_with(std::function<bool(const ActivationToken&)> present) override;
    void let_go() override;

  private:
    friend std::optional<LRESULT> answer_hand_over(HWND window, UINT message);

    SingleInstance(Outcome outcome, HANDLE mutex) : platform::SingleInstance(outcome), m_mutex(mutex) {}

    HANDLE m_mutex;
    std::function<bool(const ActivationToken&)> m_present;
};

// For the main window's procedure, before anything else: a later start's hand-over restores the window
// if it is minimised and brings it forward, and gets its answer here, unless the copy's instance says
// it has no window to show any more; any other message gets nothing.
std::optional<LRESULT> answer_hand_over(HWND window, UINT message);

} // namespace quillory::platform::win32
