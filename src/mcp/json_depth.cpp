/*
 * Walks the text once, skipping over quoted strings so that brackets inside them do not count, and
 * keeps the highest depth seen.
 */
#include "mcp/json_depth.h"

namespace quillory::mcp {

std::size_t json_nesting_depth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Closers are not matched by kind; the zero check ignores surplus ones, so "]][" gives
            // 1.
            --depth;
        }
    }
    return deepest;
}

} // namespace quillory::mcp
