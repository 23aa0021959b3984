/*
 * Runs the queue's turns on a GLib main context: wake attaches a source, each dispatch runs one
 * turn, and the source stays until a turn ends idle.
 */
#include "platform/gtk/main_queue.h"

#include <utility>

namespace quillory::platform::gtk {

MainQueue::MainQueue(GMainContext* context) : m_context(context) {}

MainQueue::~MainQueue() {
    close();
    auto guard = lock();
    if (m_source != nullptr) {
        // The source holds a bare pointer to this queue, so it must leave the context before the
        // queue's memory goes.
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
}

bool MainQueue::wake() {
    GSource* source = g_idle_source_new();
    // Idle sources start at a lower priority, where steady default-priority events could hold the
    // queue back.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainQueue::drain, this, nullptr);
    g_source_attach(source, m_context);
    // Keeps the creation reference; the context holds its own.
    m_source = source;
    return true;
}

// The source goes with its last turn, as drain answers G_SOURCE_REMOVE.
void MainQueue::went_idle() {
    g_source_unref(std::exchange(m_source, nullptr));
}

gboolean MainQueue::drain(gpointer self) {
    auto& queue = *static_cast<MainQueue*>(self);
    return queue.run_turn() == TurnEnd::idle ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

} // namespace quillory::platform::gtk
