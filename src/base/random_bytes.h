#pragma once

// Bytes from the system's secure random source.

#include "base/result.h"

#include <span>

namespace quillory_lib::base {

Result<void> fill_random(std::span<unsigned char> bytes);

} // namespace quillory_lib::base
