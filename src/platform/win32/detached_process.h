#pragma once

// Starts a helper program and lets it run on its own: nothing waits for it and no handle of it is kept.

#include "base/result.h"

#include <filesystem>
#include <string>

namespace quillory::platform::win32 {

// Any thread. arguments is the rest of the command line as the program reads it; the helpers this
// starts read the raw text rather than splitting it as C programs do, so each caller writes its own.
// Only a failure to start is answered, with the system's text.
base::Result<void> start_detached(const std::filesystem::path& program, const std::wstring& arguments);

} // namespace quillory::platform::win32
