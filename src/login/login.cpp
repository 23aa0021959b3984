#include "login/login.h"

#include <algorithm>

namespace quillory_lib::login {

Login::~Login() {
    ++generation;
    std::lock_guard lock(m_mutex);
    for (auto& listener : m_threads)
        listener.thread.join();
}

void Login::start_listener_thread(std::function<void()> loop) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([loop = std::move(loop), finished] {
        loop();
        *finished = true;
    });
    std::lock_guard lock(m_mutex);
    // Threads of listeners that have ended are joined here, so they do not pile up over a long run.
    std::erase_if(m_threads, [](ListenerThread& listener) {
        if (!*listener.finished)
            return false;
        listener.thread.join();
        return true;
    });
    m_threads.push_back({std::move(thread), std::move(finished)});
}

} // namespace quillory_lib::login
