/*
 * Turns the text that frames a request body into numbers, without reading a stream or keeping
 * state. The caller measures a chunk-size line in its buffered bytes first, then parses just that
 * line. Both length parsers share one digit loop, which answers nothing rather than a partial or
 * wrapped number.
 */
#include "mcp/request_body.h"

#include "base/utf8.h"
#include "mcp/text_rules.h"

#include <string>

namespace quillory::mcp {

namespace {

std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Tested before the multiplication, so value * base + digit cannot wrap past 64 bits.
        if (value > (UINT64_MAX - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace

std::optional<std::size_t> chunk_size_line_length(std::string_view bytes, std::size_t budget, bool at_end) {
    std::string_view window = bytes.substr(0, budget);
    if (std::size_t feed = window.find('\n'); feed != std::string_view::npos)
        return feed + 1;
    // A full window counts as a line, so a missing line feed cannot keep the caller reading for
    // ever.
    if (window.size() == budget || at_end)
        return window.size();
    return std::nullopt;
}

std::optional<std::uint64_t> parse_chunk_size(std::string_view line) {
    if (!base::is_valid_utf8(line))
        return std::nullopt;
    // "1a;x=y" is cut to "1a", which gives 1 * 16 + 10 = 26.
    return parse_unsigned(trim(line.substr(0, line.find(';'))), 16);
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    return parse_unsigned(value, 10);
}

bool is_chunked(std::string_view transfer_encoding) {
    std::string lower(transfer_encoding);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower.find("chunked") != std::string::npos;
}

} // namespace quillory::mcp
