#pragma once

// How deeply a JSON text nests arrays and objects, found without parsing it. Parsing, copying and
// writing a value recurse once per level, so a body nested a million deep would overflow a
// connection thread's stack; such bodies are refused before they are parsed.

#include <cstddef>
#include <string_view>

namespace quillory::mcp {

// Deeper than any tool's arguments need, and far within a thread's stack.
inline constexpr std::size_t max_json_depth = 1000;

// The largest number of brackets and braces open at once outside strings. Works on any bytes; for
// text that is not JSON the answer is only an upper bound of what a parser would reach.
std::size_t json_nesting_depth(std::string_view text);

} // namespace quillory::mcp
