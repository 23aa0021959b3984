#pragma once

// Ids that nobody can guess: 16 bytes from the system's secure random source as 32 lowercase hex digits.

#include "base/result.h"

#include <string>

namespace quillory::base {

Result<std::string> random_id();

} // namespace quillory::base
