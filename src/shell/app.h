#pragma once

// The application: the managed states of the features, the command registry, and the run from the
// setup step to the exit handler. Features install themselves into it before run(); after that it is
// shared by every thread, and the states live until the process ends.

#include "platform/platform.h"
#include "shell/command_registry.h"
#include "shell/page_callback.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace quillory::shell {

class App {
  public:
    explicit App(platform::Platform& platform);

    platform::Platform& platform() { return m_platform; }
    CommandRegistry& registry() { return m_registry; }

    // Before run(). Creates the state of type T; each type is managed once.
    template <typename T, typename... Args> T& manage(Args&&... args) {
        auto state = std::make_shared<T>(std::forward<Args>(args)...);
        T& reference = *state;
        m_states.push_back({std::type_index(typeid(T)), std::move(state)});
        return reference;
    }

    // Any thread. The managed state of type T; managing it first is the installer's job.
    template <typename T> T& state() {
        for (auto& [type, state] : m_states) {
            if (type == std::type_index(typeid(T)))
                return *static_cast<T*>(state.get());
        }
        std::abort(); // an installer forgot to manage its state: a programming error
    }

    // Before run(). Steps run at the start of the setup step, in the order added; they never fail.
    void add_setup_step(std::function<void()> step) { m_setup_steps.push_back(std::move(step)); }

    // Before run(). Steps of the exit handler, run once in the order added.
    void add_exit_step(std::function<void()> step) { m_exit_steps.push_back(std::move(step)); }

    // Any thread.
    void raise(Hook hook, const nlohmann::json& argument) { raise_page_callback(m_platform, hook, argument); }

    // Main thread. Runs the loop to its end and answers the process's exit code: 0 after a normal end,
    // 101 after a fatal error, which it reports on standard error.
    int run();

  private:
    base::Result<void> setup();
    void run_exit_steps();

    platform::Platform& m_platform;
    CommandRegistry m_registry;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_states;
    std::vector<std::function<void()>> m_setup_steps;
    std::vector<std::function<void()>> m_exit_steps;
};

} // namespace quillory::shell
