#pragma once

// One running copy per session. The first start owns the program's identifier on the session bus and
// answers the desktop's application interface there; a later start asks it to present its window with
// the activation token the later start was given, and ends. The bus frees the name when its owner ends,
// however it ends, so a copy that crashed holds up nothing. Without a session bus every start runs.

#include "base/result.h"
#include "platform/gtk/activation_token.h"

#include <functional>
#include <memory>
#include <string>

namespace quillory::platform::gtk {

class SingleInstance {
  public:
    enum class Outcome {
        first,       // this copy runs, and owns the name
        handed_over, // the running copy has been asked to show its window; this one ends
        unchecked,   // there is no session bus: this copy runs beside any other
    };

    // The first thing a start does, before any window, thread or file: touches nothing but the bus.
    // An error means another copy owns the name but neither answers nor ends.
    static base::Result<SingleInstance> claim(const std::string& identifier);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance();

    Outcome outcome() const { return m_outcome; }

    // Before the loop runs. What the first copy does for a later start, on the main thread: false when
    // it has no window to show any more (it is ending), which sends the later start to wait its turn.
    void answer_with(std::function<bool(const ActivationToken&)> present);

    struct Owner; // the exported object and what answers it

  private:
    explicit SingleInstance(Outcome outcome, std::unique_ptr<Owner> owner = nullptr);

    Outcome m_outcome;
    std::unique_ptr<Owner> m_owner;
};

} // namespace quillory::platform::gtk
