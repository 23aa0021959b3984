#pragma once

// Shows a file selected in Explorer, which is started with "/select," and the path and not waited for.

#include "base/result.h"

#include <filesystem>

namespace quillory::platform::win32 {

// Any thread. Only a failure to start Explorer is answered, with the system's text; a path with a
// quote, which no Windows file has, is refused with the system's text for a bad name.
base::Result<void> reveal_in_explorer(const std::filesystem::path& explorer,
                                      const std::filesystem::path& file);

} // namespace quillory::platform::win32
