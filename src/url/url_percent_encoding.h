#pragma once

// The percent-encode sets of the URL Standard and percent-decoding.

#include <string>
#include <string_view>

namespace quillory::url::url_percent_encoding {

// Each set holds the one before it, except special-query, which adds to query.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(char32_t c, EncodeSet set);

// Appends c to out, as its UTF-8 bytes written "%XX" when c is in the set.
void append_encoded(std::string& out, char32_t c, EncodeSet set);

// "%XX" with two hexadecimal digits becomes that byte; every other byte stays as it is.
std::string percent_decode(std::string_view bytes);

} // namespace quillory::url::url_percent_encoding
