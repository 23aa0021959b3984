// Quillory: one window showing the web front end, and the native features it calls.

#include "base/end_program.h"
#include "config/product.h"
#include "feature_list.h"
#include "shell/app.h"

#include <csignal>
#include <iostream>
#include <string>

#ifdef _WIN32
#include "platform/win32/single_instance.h"
#include "platform/win32/win32_platform.h"
namespace backend = quillory::platform::win32;
using WindowPlatform = backend::Win32Platform;
#else
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/single_instance.h"
namespace backend = quillory::platform::gtk;
using WindowPlatform = backend::GtkPlatform;
#endif
using backend::SingleInstance;

int main() {
#ifdef SIGPIPE
    // A peer that hangs up must not end the program; writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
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
    // A copy that cannot start lets go of its claim before it tells the user so: a start meanwhile then
    // runs and tells them the same, rather than waiting for this copy's message to be read.
    platform.set_cannot_start_handler([&instance] { instance->let_go(); });
    instance->answer_with([&platform](const auto& token) { return platform.present_main_window(token); });
    quillory::shell::App app(platform);

    quillory::install_features(app);

    quillory::base::end_program(app.run());
}
