/*
 * Sends a desktop notification over the session bus and presents the window when the user acts on
 * it. The call is asynchronous: its answer brings the notice's id, which later filters the action
 * signals and names the notice to replace. Both bus callbacks carry a bare pointer to the object,
 * so the destructor has to cut them off.
 */
#include "platform/gtk/attention_notice.h"

namespace quillory::platform::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";

void on_notify_answered(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    // This test must come before any use of data: after a cancel from the destructor, the object
    // it points to no longer exists.
    if (answer == nullptr) {
        // Cancelled means the notice's owner is gone; any other failure leaves nobody to ask.
        g_error_free(error);
        return;
    }
    guint32 id = 0;
    g_variant_get(answer, "(u)", &id);
    g_variant_unref(answer);
    static_cast<AttentionNotice*>(data)->on_shown(id);
}

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    guint32 id = 0;
    const gchar* action = nullptr;
    // The & borrows the string from parameters, so action is not freed.
    g_variant_get(parameters, "(u&s)", &id, &action);
    static_cast<AttentionNotice*>(data)->on_action(id);
}

} // namespace

AttentionNotice::AttentionNotice(GtkWindow* window) : m_window(window) {}

AttentionNotice::~AttentionNotice() {
    if (m_pending)
        g_cancellable_cancel(m_pending.get());
    if (m_subscription != 0)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
}

void AttentionNotice::show() {
    // Connecting and subscribing happen once. If the bus cannot be reached, m_bus stays null and
    // the next call tries again.
    if (!m_bus) {
        m_bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (!m_bus)
            return;
        m_subscription = g_dbus_connection_signal_subscribe(m_bus.get(), service, service, "ActionInvoked",
                                                            service_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            on_action_invoked, this, nullptr);
    }
    if (m_pending)
        g_cancellable_cancel(m_pending.get());
    m_pending = GObjectPtr<GCancellable>::adopt(g_cancellable_new());

    // Pairs of action key and label; the ^as format below needs the closing null.
    const gchar* actions[] = {"default", "Show Quillory", nullptr};
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // Replacing the last notice keeps one on screen however often the window asks.
    GVariant* arguments = g_variant_new("(susss^asa{sv}i)", "Quillory", m_shown_id, "", "Quillory is ready",
                                        "Click to go back to Quillory.", actions, &hints, -1);
    // The call takes over the floating arguments, so they are not released here.
    g_dbus_connection_call(m_bus.get(), service, service_path, service, "Notify", arguments,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, m_pending.get(),
                           on_notify_answered, this);
}

void AttentionNotice::on_action(guint32 id) {
    // The signal also reports other programs' notices. Zero is the value of m_shown_id before the
    // first answer, so it must not match.
    if (id == 0 || id != m_shown_id)
        return;
    gtk_window_present(m_window);
}

} // namespace quillory::platform::gtk
