#include "login/install.h"

#include "login/login.h"
#include "login/login_open.h"

namespace quillory_lib::login {

void install(App& app, ListenerTimings timings) {
    Login& login = app.manage<Login>();
    platform::Platform& platform = app.platform();
    app.registry().set_body("login_open", [&platform](const CommandArgs& args) -> Answer {
        return login_open(platform, args.text("url"));
    });
    app.registry().set_body("login_listen", [&login, &platform, timings](const CommandArgs&) -> Answer {
        return TRY(start_listener(login, platform, timings));
    });
}

} // namespace quillory_lib::login
