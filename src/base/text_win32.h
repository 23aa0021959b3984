#pragma once

// UTF-8 to and from the UTF-16 text the Windows API takes.

#include <string>
#include <string_view>

namespace quillory::base {

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

} // namespace quillory::base
