#pragma once

// Writing a whole buffer to a file or pipe, however many calls that takes.

#include "base/result.h"

#include <string_view>

namespace quillory::base {

// Writes all of the bytes at the descriptor's current position, resuming after short and interrupted
// writes; fails with the system's text.
Result<void> write_all(int fd, std::string_view bytes);

} // namespace quillory::base
