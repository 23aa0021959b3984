/*
 * Creates the sign-in state and registers the two commands that use it or the platform, both held
 * by reference.
 */
#include "login/install.h"

#include "login/login.h"
#include "login/login_open.h"

namespace quillory::login {

void install(shell::App& app, ListenerTimings timings) {
    Login& login = app.manage<Login>();
    platform::Platform& platform = app.platform();
    app.registry().set_body("login_open", [&platform](const shell::CommandArgs& args) -> platform::Answer {
        return login_open(platform, args.text("url"));
    });
    // The timings are captured by value, since the parameter is gone by the time the command runs.
    app.registry().set_body("login_listen",
                            [&login, &platform, timings](const shell::CommandArgs&) -> platform::Answer {
                                return TRY(start_listener(login, platform, timings));
                            });
}

} // namespace quillory::login
