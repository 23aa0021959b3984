// Quillory: one window showing the web front end, and the native features it calls.

#include "base/end_program.h"
#include "clip/install.h"
#include "login/install.h"
#include "mcp/install.h"
#include "platform/gtk/gtk_platform.h"
#include "saves/install.h"
#include "shell/app.h"
#include "tools/install.h"

#include <csignal>

int main() {
    // A peer that hangs up must not end the program; writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    quillory_lib::platform::GtkPlatform platform;
    quillory_lib::App app(platform);

    // Each feature installs its state, commands and steps. The order is the exit handler's too: Clipping
    // stops its engines before the tool kit is asked to stop.
    quillory_lib::mcp::install(app);
    quillory_lib::saves::install(app);
    quillory_lib::clip::install(app);
    quillory_lib::tools::install(app);
    quillory_lib::login::install(app);

    quillory_lib::base::end_program(app.run());
}
