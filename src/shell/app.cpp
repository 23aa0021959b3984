/*
 * Joins the platform's event loop to the features: page calls go to the registry, menu choices to
 * the menu handler, and run() drives the setup and exit steps.
 */
#include "shell/app.h"

#include "base/folders.h"
#include "base/thread_checks.h"
#include "shell/main_window.h"
#include "shell/menu_handler.h"

#include <iostream>

namespace quillory::shell {

// Both handlers capture `this`, so the App must stay at its address while the platform can call
// them.
App::App(platform::Platform& platform) : m_platform(platform), m_registry(platform) {
    m_platform.set_call_handler([this](platform::PageCall call) { m_registry.dispatch(std::move(call)); });
    m_platform.set_menu_handler([this](const std::string& id) { handle_menu_item(m_platform, id); });
}

base::Result<void> App::setup() {
    // The steps finish before the window is created, so loaded state is ready for its page.
    for (auto& step : m_setup_steps)
        step();
    return create_main_window(m_platform, base::downloads_folder());
}

void App::run_exit_steps() {
    for (auto& step : m_exit_steps)
        step();
}

int App::run() {
    base::MainThreadScope main_thread;
    // Kept apart from the loop's own outcome so that a setup failure gets its own message.
    base::Result<void> setup_outcome;
    auto outcome = m_platform.run(
        [&]() -> base::Result<void> {
            setup_outcome = setup();
            return setup_outcome;
        },
        [&] { run_exit_steps(); });
    if (!setup_outcome) {
        std::cerr << "Failed to setup app: " << setup_outcome.error().text << std::endl;
        return 101;
    }
    if (!outcome) {
        std::cerr << "error while running Quillory: " << outcome.error().text << std::endl;
        return 101;
    }
    return 0;
}

} // namespace quillory::shell
