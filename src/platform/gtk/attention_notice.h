#pragma once

// Asks the user to come back to a window that the compositor will not bring forward by itself: a
// desktop notification (the freedesktop notification service on the session bus) whose action presents
// the window. One notice at a time; a new one replaces the last. Main thread only.

#include "platform/gtk/gobject_ptr.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace quillory::platform::gtk {

class AttentionNotice {
  public:
    explicit AttentionNotice(GtkWindow* window);
    AttentionNotice(const AttentionNotice&) = delete;
    AttentionNotice& operator=(const AttentionNotice&) = delete;
    ~AttentionNotice();

    // Without a session bus or a notification service nobody can be asked; that is not an error here.
    void show();

    // For the bus handlers.
    void on_shown(guint32 id) { m_shown_id = id; }
    void on_action(guint32 id);

  private:
    GtkWindow* m_window;
    GObjectPtr<GDBusConnection> m_bus;
    GObjectPtr<GCancellable> m_pending;
    guint m_subscription = 0;
    guint32 m_shown_id = 0;
};

} // namespace quillory::platform::gtk
