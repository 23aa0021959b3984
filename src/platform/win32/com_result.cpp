/*
 * Turns failed HRESULTs into the program's errors and prints those that have no caller to go to.
 */
#include "platform/win32/com_result.h"

#include "base/os_error.h"

#include <cstdio>

namespace quillory::platform::win32 {

base::Error com_error(const char* what, HRESULT result) {
    return base::Error{std::string(what) + ": " +
                       base::windows_error(static_cast<unsigned long>(result)).text};
}

base::Result<void> com_check(HRESULT result, const char* what) {
    // FAILED looks only at the sign, so S_FALSE (1) passes as success just as S_OK (0) does.
    if (FAILED(result))
        return com_error(what, result);
    return {};
}

void report_failure(const base::Result<void>& result) {
    if (!result) {
        std::fprintf(stderr, "Quillory: %s\n", result.error().text.c_str());
        std::fflush(stderr);
    }
}

} // namespace quillory::platform::win32
