// Quillory: one window showing the web front end, and the native features it calls.

#include "base/end_program.h"
#include "clip/install.h"
#include "config/product.h"
#include "login/install.h"
#include "mcp/install.h"
#include "saves/install.h"
#include "shell/app.h"
#include "tools/install.h"

#include <csignal>
#include <iostream>
#include <string>

#ifdef _WIN32
#include "platform/win32/app_user_model_id.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/win32_platform.h"
using WindowPlatform = quillory::platform::Win32Platform;
#else
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/single_instance.h"
using WindowPlatform = quillory::platform::GtkPlatform;
#endif
using quillory::platform::SingleInstance;

int main() {
#ifdef SIGPIPE
    // A peer that hangs up must not end the program; writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // Before any window. Should Windows refuse, the taskbar groups by the program's path instead.
    (void)quillory::platform::set_app_user_model_id();
#endif

    // Before anything else: a later start hands over to the running copy and ends, having touched
    // nothing that copy uses.
    auto instance = SingleInstance::claim(std::string(quillory::config::identifier));
    if (!instance) {
        std::cerr << "error while running Quillory: " << instance.error().text << std::endl;
        quillory::base::end_program(101);
    }
    if (instance->outcome() == SingleInstance::Outcome::handed_over)
        quillory::base::end_program(0);

    WindowPlatform platform;
#ifdef _WIN32
    // A copy that cannot start lets go of its claim before it tells the user so: a start meanwhile then
    // runs and tells them the same, rather than waiting for this copy's box to be closed.
    platform.set_cannot_start_handler([&instance] { instance->let_go(); });
#else
    instance->answer_with([&platform](const auto& token) { return platform.present_main_window(token); });
#endif
    quillory::shell::App app(platform);

    // Each feature installs its state, commands and steps. The order is the exit handler's too: Clipping
    // stops its engines before the tool kit is asked to stop.
    quillory::mcp::install(app);
    quillory::saves::install(app);
    quillory::clip::install(app);
    quillory::tools::install(app);
    quillory::login::install(app);

    quillory::base::end_program(app.run());
}
