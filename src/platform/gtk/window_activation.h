#pragma once

// Brings the main window forward when something outside the window asks for it, as a sign-in that
// ends in the browser does. On X11 presenting the window is enough. A Wayland compositor brings a
// window forward only for a user's own action: a token is taken while a press in the window is fresh
// (a page call that a click or a key made) and spent when the window should come forward; a
// compositor that refuses turns the request into its "is ready" notice. Where the compositor has no
// activation at all, a desktop notification asks the user to come back. Main thread only.

#include "platform/activation_token.h"
#include "platform/gtk/attention_notice.h"
#include "platform/gtk/wayland_activation.h"

#include <memory>

#include <gtk/gtk.h>

namespace quillory::platform::gtk {

class WindowActivation {
  public:
    explicit WindowActivation(GtkWindow* window);
    ~WindowActivation();

    void remember_user_action();
    // A token that another start of the program was given by the desktop goes first (see ActivationToken).
    void bring_forward(const ActivationToken& token = {});

  private:
    GtkWindow* m_window;
    bool m_wayland_display;
    std::unique_ptr<WaylandActivation> m_wayland;
    AttentionNotice m_notice;
};

} // namespace quillory::platform::gtk
