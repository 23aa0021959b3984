#pragma once

// A header value that mirrors a text of the JSON body. A text that cannot stand in an HTTP header as
// it is (not printable ASCII, white space at an end, empty) is sent as "=?base64?" + its UTF-8 bytes
// in Base64 + "?=".

#include <optional>
#include <string>
#include <string_view>

namespace quillory::mcp {

// The text the value stands for; nothing when its Base64 is not valid.
std::optional<std::string> decode_header_value(std::string_view value);

} // namespace quillory::mcp
