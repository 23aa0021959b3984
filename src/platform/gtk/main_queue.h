#pragma once

// The one ordered way onto the main thread, woken on the GLib main context: a single idle source
// drains the FIFO, so nothing handed over later can overtake what came earlier (g_main_context_invoke
// would run inline on the main thread and jump the queue).

#include "platform/main_queue_core.h"

#include <glib.h>

namespace quillory::platform::gtk {

class MainQueue final : public MainQueueCore {
  public:
    explicit MainQueue(GMainContext* context = nullptr);
    ~MainQueue() override;

  private:
    static gboolean drain(gpointer self);
    bool wake() override;
    void went_idle() override;

    GMainContext* m_context;
    GSource* m_source = nullptr; // the idle source while one is attached; under the queue's lock
};

} // namespace quillory::platform::gtk
