#include "login/login.h"

namespace quillory_lib::login {

// Bumping the generation ends every listener at its next turn; the thread group then waits for them.
Login::~Login() {
    ++generation;
}

void Login::start_listener_thread(std::function<void()> loop) {
    m_threads.start(std::move(loop));
}

} // namespace quillory_lib::login
