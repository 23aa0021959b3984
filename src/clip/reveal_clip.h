#pragma once

// Shows a saved clip in the file manager; only files inside the clips folder qualify.

#include "base/result.h"
#include "platform/reveal/reveal_file.h"

#include <string_view>

namespace quillory_lib::clip {

// Main thread: it checks the path and starts the reveal, without waiting for the file manager.
base::Result<void> reveal_clip(std::string_view path, const platform::RevealPrograms& programs);

} // namespace quillory_lib::clip
