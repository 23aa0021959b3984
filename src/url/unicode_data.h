#pragma once

// Properties of code points, from tables generated at build time out of the Unicode data files kept in
// src/url/unicode/ (the version is in unicode_tables.cmake).

#include <cstdint>
#include <string_view>

namespace quillory::url::unicode_data {

// UTS #46 statuses for nontransitional processing, where a deviation (ß, ς, the joiners) is valid.
enum class IdnaStatus : std::uint8_t { Valid, Mapped, Ignored, Disallowed };

struct IdnaMapping {
    IdnaStatus status;
    std::u32string_view mapping; // what a mapped code point becomes
};
IdnaMapping idna_mapping(char32_t code_point);

std::uint8_t combining_class(char32_t code_point);
// General_Category Mark (Mn, Mc, Me).
bool is_mark(char32_t code_point);
// The full canonical decomposition; empty when there is none, as for Hangul syllables, which
// decompose by arithmetic.
std::u32string_view canonical_decomposition(char32_t code_point);
// The primary composite of the pair, or 0; again without the Hangul syllables.
char32_t primary_composite(char32_t first, char32_t second);

// Classes the bidi rule for labels does not name are Other.
enum class BidiClass : std::uint8_t { L, R, AL, AN, EN, ES, CS, ET, ON, BN, NSM, Other };
BidiClass bidi_class(char32_t code_point);

// U is non-joining; T is transparent.
enum class JoiningType : std::uint8_t { U, C, D, L, R, T };
JoiningType joining_type(char32_t code_point);

} // namespace quillory::url::unicode_data
