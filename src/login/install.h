#pragma once

#include "login/login_listener.h"
#include "shell/app.h"

namespace quillory::login {

// Creates the Login state and registers login_open and login_listen.
void install(shell::App& app, ListenerTimings timings = {});

} // namespace quillory::login
