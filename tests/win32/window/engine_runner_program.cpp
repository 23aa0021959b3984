// The program with its features as main() installs them, with one change: the engine runner starts the
// programs that QUILLORY_ENGINE_SHELL and QUILLORY_ENGINE_KILL name in place of "/bin/bash" and "/bin/kill",
// which under Wine would be the host's own.

#include "base/end_program.h"
#include "feature_list.h"
#include "platform/win32/win32_platform.h"
#include "shell/app.h"

#include <cstdlib>

int main() {
    const wchar_t* shell = _wgetenv(L"QUILLORY_ENGINE_SHELL");
    const wchar_t* kill = _wgetenv(L"QUILLORY_ENGINE_KILL");
    if (shell == nullptr || kill == nullptr)
        return 2;
    quillory::platform::win32::Win32Platform platform;
    quillory::shell::App app(platform);
    quillory::install_features(app, {.bash = shell, .kill = kill});
    quillory::base::end_program(app.run());
}
