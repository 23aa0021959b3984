#pragma once

// The managed state of sign-in. Any thread.

#include "base/result.h"
#include "base/thread_group.h"

#include <atomic>
#include <cstdint>

namespace quillory::login {

class Login {
  public:
    Login() = default;
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;
    // Tells every listener to end and waits for their threads.
    ~Login();

    // Counts login_listen calls; a listener runs only while this equals the value it started with.
    std::atomic<std::uint64_t> generation{0};

    // Runs a listener's loop on a thread of its own, kept so that it can be joined at the end; the
    // system's text when no thread can be made.
    template <typename Loop> base::Result<void> start_listener_thread(Loop loop) {
        return m_threads.start(std::move(loop));
    }

  private:
    base::ThreadGroup m_threads;
};

} // namespace quillory::login
