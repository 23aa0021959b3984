#pragma once

// Shows a saved clip in the file manager; only files inside the clips folder qualify.

#include "base/result.h"
#include "platform/platform.h"

#include <string_view>

namespace quillory::clip {

// Main thread: it checks the path and has the platform show it, without waiting for the file manager.
base::Result<void> reveal_clip(platform::Platform& platform, std::string_view path);

} // namespace quillory::clip
