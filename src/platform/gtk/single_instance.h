#pragma once

// One running copy per session, on the session bus. The first start owns the program's identifier on
// the bus and answers the desktop's application interface there; a later start asks it to present its
// window with the activation token the later start was given, and ends. The bus frees the name when its
// owner ends. Without a session bus every start runs.

#include "base/result.h"
#include "platform/single_instance.h"

#include <memory>
#include <string>

namespace quillory::platform::gtk {

class SingleInstance final : public platform::SingleInstance {
  public:
    // Touches nothing but the bus. An error means another copy owns the name but neither answers nor
    // ends.
    static base::Result<SingleInstance> claim(const std::string& identifier);

    SingleInstance(SingleInstance&&) noexcept;
    SingleInstance& operator=(SingleInstance&&) noexcept;
    ~SingleInstance() override;

    // Until the window exists there is nothing to show: it comes forward by itself when made.
    void answer_with(std::function<bool(const ActivationToken&)> present) override;
    void let_go() override;

    struct Owner; // the exported object and what answers it

  private:
    explicit SingleInstance(Outcome outcome, std::unique_ptr<Owner> owner = nullptr);

    std::unique_ptr<Owner> m_owner;
};

} // namespace quillory::platform::gtk
