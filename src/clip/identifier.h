#pragma once

// The names the page may hand to the engine as bare words: run ids, job ids and clip ids.

#include <string_view>

namespace quillory::clip {

// 1 to 40 characters, each a lowercase ASCII letter, a digit or "-", not starting with "-".
bool is_identifier(std::string_view text);

// An identifier of at least 4 characters: the engine refuses shorter ones.
bool is_job_id(std::string_view text);

} // namespace quillory::clip
