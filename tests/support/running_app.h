#pragma once

// An App on the headless platform, its loop running on a thread of its own as the main thread, so a
// test can act as the page and the user from the test thread.

#include "platform/headless/headless_platform.h"
#include "shell/app.h"

#include <thread>

namespace quillory::test_support {

class RunningApp {
  public:
    RunningApp() = default;
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;
    ~RunningApp() {
        if (m_thread.joinable())
            stop();
    }

    // Install features into app() first.
    void start() {
        m_thread = std::thread([this] { m_exit_code = m_app.run(); });
        m_platform.wait_until_running();
    }

    // Closes the main window and answers the exit code once the loop has ended.
    int stop() {
        m_platform.close_window("main");
        m_thread.join();
        return m_exit_code;
    }

    // Waits for a loop that ended by itself (a failed setup, say).
    int join() {
        m_thread.join();
        return m_exit_code;
    }

    platform::headless::HeadlessPlatform& platform() { return m_platform; }
    shell::App& app() { return m_app; }

    // The answer of a call from the main window on the front-end origin.
    platform::Answer call(std::string name, nlohmann::json args = nlohmann::json::object()) {
        return m_platform.call(std::move(name), std::move(args)).get();
    }

  private:
    platform::headless::HeadlessPlatform m_platform;
    shell::App m_app{m_platform};
    std::thread m_thread;
    int m_exit_code = -1;
};

} // namespace quillory::test_support
