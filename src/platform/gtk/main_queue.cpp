#include "platform/gtk/main_queue.h"

#include <chrono>
#include <utility>

namespace quillory::platform::gtk {

namespace {

// One turn of the idle source runs work for at most this long, so a flood of callbacks cannot keep
// the window from repainting and handling input.
constexpr auto turn_budget = std::chrono::milliseconds(8);

} // namespace

MainQueue::MainQueue(GMainContext* context) : m_context(context) {}

MainQueue::~MainQueue() {
    close();
    std::lock_guard lock(m_mutex);
    if (m_source != nullptr) {
        g_source_destroy(m_source);
        g_source_unref(m_source);
    }
}

bool MainQueue::post(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_work.push_back(std::move(work));
    if (m_source == nullptr) {
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, &MainQueue::drain, this, nullptr);
        g_source_attach(source, m_context);
        m_source = source;
    }
    return true;
}

void MainQueue::close() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    m_closed = true;
    dropped.swap(m_work);
}

gboolean MainQueue::drain(gpointer self) {
    auto& queue = *static_cast<MainQueue*>(self);
    auto deadline = std::chrono::steady_clock::now() + turn_budget;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue.m_mutex);
            if (queue.m_work.empty() || queue.m_closed) {
                g_source_unref(std::exchange(queue.m_source, nullptr));
                return G_SOURCE_REMOVE;
            }
            work = std::move(queue.m_work.front());
            queue.m_work.pop_front();
        }
        work();
        if (std::chrono::steady_clock::now() >= deadline)
            return G_SOURCE_CONTINUE;
    }
}

} // namespace quillory::platform::gtk
