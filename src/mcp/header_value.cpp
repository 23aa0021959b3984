/*
 * Unwraps header values marked as Base64 and hands every other value back unchanged.
 */
#include "mcp/header_value.h"

#include "base/base64.h"

namespace quillory::mcp {

namespace {

constexpr std::string_view base64_prefix = "=?base64?";
constexpr std::string_view base64_suffix = "?=";

} // namespace

std::optional<std::string> decode_header_value(std::string_view value) {
    // The size test stops the marks sharing a character: "=?base64?=" has 10, fewer than 9 + 2,
    // and stays plain text.
    if (value.size() < base64_prefix.size() + base64_suffix.size() || !value.starts_with(base64_prefix) ||
        !value.ends_with(base64_suffix))
        return std::string(value);
    value.remove_prefix(base64_prefix.size());
    value.remove_suffix(base64_suffix.size());
    return base::base64_decode(value);
}

} // namespace quillory::mcp
