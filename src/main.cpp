// Quillory: one window showing the web front end, and the native features it calls.

#include "lib/app.h"
#include "mcp/claude_add.h"
#include "platform/gtk/gtk_platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int main() {
    // A peer that hangs up must not end the program; writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);

    quillory_lib::platform::GtkPlatform platform;
    quillory_lib::App app(platform);

    // Each feature installs its state, commands and steps, in this order: mcp, saves, clip, tools, login.
    quillory_lib::mcp::register_claude_add(app.registry());

    int exit_code = app.run();

    // Feature threads may still be running; end here rather than run destructors under them.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exit_code);
}
