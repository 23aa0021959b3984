#pragma once

// Bytes as lowercase hexadecimal text, two digits a byte: digests and random ids.

#include <span>
#include <string>

namespace quillory::base {

std::string lower_hex(std::span<const unsigned char> bytes);

} // namespace quillory::base
