#pragma once

#include <string_view>

namespace quillory_lib::clip {

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

} // namespace quillory_lib::clip
