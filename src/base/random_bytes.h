#pragma once

// Bytes from the system's secure random source.

#include "base/result.h"

#include <span>

namespace quillory::base {

Result<void> fill_random(std::span<unsigned char> bytes);

} // namespace quillory::base
