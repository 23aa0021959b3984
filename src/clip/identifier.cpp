/*
 * Checks names with plain ASCII range comparisons, so the locale has no say; is_job_id adds only a
 * minimum length to the rules of is_identifier.
 */
#include "clip/identifier.h"

#include <algorithm>

namespace quillory::clip {

bool is_identifier(std::string_view text) {
    if (text.empty() || text.size() > 40 || text.front() == '-')
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool is_job_id(std::string_view text) {
    return text.size() >= 4 && is_identifier(text);
}

} // namespace quillory::clip
