#include "platform/win32/file_reveal.h"

#include "platform/win32/detached_process.h"

#include "base/os_error.h"
#include <windows.h>

namespace quillory::platform::win32 {

base::Result<void> reveal_in_explorer(const std::filesystem::path& explorer,
                                      const std::filesystem::path& file) {
    std::wstring path = file.wstring();
    if (path.find(L'"') != std::wstring::npos)
        return base::windows_error(ERROR_INVALID_NAME);
    // Explorer reads the path after the comma to the closing quote, spaces and commas included.
    return start_detached(explorer, L"/select,\"" + path + L"\"");
}

} // namespace quillory::platform::win32
