#pragma once

// The one JSON writer: compact text, object members in ascending byte order of their names, strings
// escaped only where JSON requires it ("/" and non-ASCII stay as they are). Text that is not valid
// UTF-8 has each bad byte replaced by U+FFFD instead of failing.

#include <nlohmann/json.hpp>

#include <string>

namespace quillory::base {

std::string write_json(const nlohmann::json& value);

} // namespace quillory::base
