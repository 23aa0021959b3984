#pragma once

// The file name the page suggests for a save dialog, made safe to propose: short, one path component,
// no control characters.

#include <string>
#include <string_view>

namespace quillory::saves {

inline constexpr std::size_t suggested_name_characters = 200;

// At most the first 200 characters; "/", ":", "\" and controls become spaces; white space trimmed.
// The text is UTF-8; an ill-formed byte sequence counts as one character and becomes U+FFFD.
std::string clean_suggested_name(std::string_view name);

} // namespace quillory::saves
