// The program as its main() puts it together, with one change: the engine runner starts the programs
// that QUILLORY_ENGINE_SHELL and QUILLORY_ENGINE_KILL name in place of "/bin/bash" and "/bin/kill",
// which under Wine would be the host's own.

#include "base/end_program.h"
#include "clip/install.h"
#include "login/install.h"
#include "mcp/install.h"
#include "platform/win32/win32_platform.h"
#include "saves/install.h"
#include "shell/app.h"
#include "tools/install.h"

#include <cstdlib>

int main() {
    const wchar_t* shell = _wgetenv(L"QUILLORY_ENGINE_SHELL");
    const wchar_t* kill = _wgetenv(L"QUILLORY_ENGINE_KILL");
    if (shell == nullptr || kill == nullptr)
        return 2;
    quillory::platform::Win32Platform platform;
    quillory::shell::App app(platform);
    quillory::mcp::install(app);
    quillory::saves::install(app);
    quillory::clip::install(app, {.bash = shell, .kill = kill});
    quillory::tools::install(app);
    quillory::login::install(app);
    quillory::base::end_program(app.run());
}
