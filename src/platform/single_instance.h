#pragma once

// One running copy per session, as each backend keeps it. A start claims the program's identifier
// before anything else (each backend's static `claim(identifier)`, which touches nothing a running copy
// uses): the first start runs, and a later one asks the running copy to show its window, and ends.
// Whatever holds the claim is freed by the system when its owner ends, however it ends, so a copy that
// crashed holds up nothing.

#include "platform/activation_token.h"

#include <functional>

namespace quillory::platform {

class SingleInstance {
  public:
    enum class Outcome {
        first,       // this copy runs, and holds the claim
        handed_over, // the running copy has been asked to show its window; this one ends
        unchecked,   // there is nothing to claim with (no session bus): this copy runs beside any other
    };

    virtual ~SingleInstance() = default;

    Outcome outcome() const { return m_outcome; }

    // Before the loop runs. What the first copy does for a later start, on the main thread: shows its
    // window, with the token the later start was given; false when it has no window to show any more
    // (it is ending), which sends the later start to wait its turn.
    virtual void answer_with(std::function<bool(const ActivationToken&)> present) = 0;

    // For a first copy that cannot start, once nothing of it is needed any more: lets go of the claim
    // now rather than at the end, so a later start runs instead of waiting for this one. On the thread
    // that claimed it.
    virtual void let_go() = 0;

  protected:
    explicit SingleInstance(Outcome outcome) : m_outcome(outcome) {}
    SingleInstance(const SingleInstance&) = default;
    SingleInstance& operator=(const SingleInstance&) = default;

  private:
    Outcome m_outcome;
};

} // namespace quillory::platform
