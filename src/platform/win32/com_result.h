#pragma once

// Every HRESULT the window code gets goes through here, so a failed call of the runtime cannot pass
// unseen and reads as the program's other errors do: "<what>: <the system's text for the code>".

#include "base/result.h"

#include <windows.h>

namespace quillory::platform::win32 {

base::Error com_error(const char* what, HRESULT result);

[[nodiscard]] base::Result<void> com_check(HRESULT result, const char* what);

// For a failure with no caller to hand it to, in an event of the runtime or a window message: the
// program runs on, and says what went wrong on standard error.
void report_failure(const base::Result<void>& result);

} // namespace quillory::platform::win32
