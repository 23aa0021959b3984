#pragma once

// A digest as lowercase hexadecimal text.

#include <span>
#include <string>

namespace quillory_lib::tools {

std::string hex_digest(std::span<const unsigned char> digest);

} // namespace quillory_lib::tools
