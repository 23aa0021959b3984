#pragma once

// Small text rules of the HTTP server: Unicode white space trimming, ASCII case.

#include <string_view>

namespace quillory::mcp {

// Without leading or trailing Unicode white space; text must be valid UTF-8.
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace quillory::mcp
