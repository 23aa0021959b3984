#include "platform/win32/detached_process.h"

#include "base/os_error.h"

#include <windows.h>

namespace quillory::platform::win32 {

base::Result<void> start_detached(const std::filesystem::path& program, const std::wstring& arguments) {
    // A Windows path holds no quote, so quoting it is enough to keep its spaces in one token.
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No handles are inherited: the helper gets none of this program's pipes or sockets.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return base::windows_error();
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}

} // namespace quillory::platform::win32
