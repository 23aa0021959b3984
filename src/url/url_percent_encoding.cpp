/*
 * Percent-encodes one code point at a time against a chosen set, and turns "%XX" back into bytes.
 * The larger sets are built from smaller ones through in_set and in_query_set, so a character
 * added to a small set also reaches those built on it.
 */
#include "url/url_percent_encoding.h"

#include "base/utf8.h"
#include "url/url_code_points.h"

namespace quillory::url::url_percent_encoding {

using namespace url_code_points;

namespace {

// Leaves out the backquote, which Fragment holds; Path adds it for itself.
bool in_query_set(char32_t c) {
    return in_set(c, EncodeSet::C0Control) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool in_set(char32_t c, EncodeSet set) {
    switch (set) {
    case EncodeSet::C0Control:
        return is_c0_control(c) || c > 0x7E;
    case EncodeSet::Fragment:
        return in_set(c, EncodeSet::C0Control) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
        return in_query_set(c);
    case EncodeSet::SpecialQuery:
        return in_query_set(c) || c == '\'';
    case EncodeSet::Path:
        return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
        return in_set(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
               (c >= '[' && c <= '^') || c == '|';
    }
    return false;
}

void append_encoded(std::string& out, char32_t c, EncodeSet set) {
    if (!in_set(c, set)) {
        base::utf8_append(out, c);
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    // One code point can give several bytes: U+00E9 is C3 A9 in UTF-8 and is written "%C3%A9".
    std::string bytes;
    base::utf8_append(bytes, c);
    for (unsigned char byte : bytes) {
        out.push_back('%');
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
}

std::string percent_decode(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Both digits must lie within the input: "%41" gives 4 * 16 + 1 = 65, while "%4" at the
        // end is copied unchanged.
        if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 &&
            hex_value(bytes[i + 2]) >= 0) {
            result.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
            // Skipping the digits keeps the result from being decoded twice: "%2541" gives "%41".
            i += 2;
        } else {
            result.push_back(bytes[i]);
        }
    }
    return result;
}

} // namespace quillory::url::url_percent_encoding
