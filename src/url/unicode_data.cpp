/*
 * Looks up Unicode properties by binary search in constant tables. The tables come from
 * unicode_tables.inc, which is included after the row types it needs, and they must stay sorted by
 * code point, or by pair for compositions. Sparse properties go through find_value with a default,
 * while idna_rows has no gaps. Mappings and decompositions are views into shared pools, so callers
 * get no copy.
 */
#include "url/unicode_data.h"

#include <algorithm>
#include <iterator>

namespace quillory::url::unicode_data {

namespace {

// Each row holds from its first code point up to the next row's; the first row starts at U+0000.
struct IdnaRow {
    char32_t first;
    IdnaStatus status;
    // Offset and length cut the mapping out of idna_mapping_pool; 16 bits limit the offset to
    // 65535.
    std::uint16_t mapping_offset;
    std::uint8_t mapping_length;
};

struct Decomposition {
    char32_t code_point;
    std::uint16_t offset;
    std::uint8_t length;
};

struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

// Code points outside every range have the type's default value.
template <typename T> struct ValueRange {
    char32_t first;
    // Inclusive, so a single code point has first equal to last.
    char32_t last;
    T value;
};

#include "unicode_tables.inc"

template <typename T, std::size_t N>
T find_value(const ValueRange<T> (&table)[N], char32_t code_point, T outside) {
    // Finds the first range starting after the code point, which leaves the one before it as the
    // sole candidate. With ranges 5 to 8 and 12 to 14, 10 leads back to the first and falls
    // outside, as 10 > 8.
    const auto* range = std::upper_bound(std::begin(table), std::end(table), code_point,
                                         [](char32_t c, const ValueRange<T>& r) { return c < r.first; });
    if (range == std::begin(table) || code_point > std::prev(range)->last)
        return outside;
    return std::prev(range)->value;
}

} // namespace

IdnaMapping idna_mapping(char32_t code_point) {
    // With a row at zero the search cannot return the first row, so stepping back one stays inside
    // the table.
    const auto* row = std::upper_bound(std::begin(idna_rows), std::end(idna_rows), code_point,
                                       [](char32_t c, const IdnaRow& r) { return c < r.first; }) -
                      1;
    return {row->status, std::u32string_view(idna_mapping_pool + row->mapping_offset, row->mapping_length)};
}

std::uint8_t combining_class(char32_t code_point) {
    return find_value(combining_classes, code_point, std::uint8_t{0});
}

bool is_mark(char32_t code_point) {
    return find_value(marks, code_point, false);
}

std::u32string_view canonical_decomposition(char32_t code_point) {
    const auto* entry = std::lower_bound(std::begin(decompositions), std::end(decompositions), code_point,
                                         [](const Decomposition& d, char32_t c) { return d.code_point < c; });
    // Without a match lower_bound stops at the next larger entry, hence the equality test.
    if (entry == std::end(decompositions) || entry->code_point != code_point)
        return {};
    return std::u32string_view(decomposition_pool + entry->offset, entry->length);
}

char32_t primary_composite(char32_t first, char32_t second) {
    // The 0 in the search key is a filler that the comparison ignores.
    const auto* entry =
        std::lower_bound(std::begin(compositions), std::end(compositions), Composition{first, second, 0},
                         [](const Composition& a, const Composition& b) {
                             return a.first != b.first ? a.first < b.first : a.second < b.second;
                         });
    // Zero means the pair does not combine; to_nfc tests the result as a condition.
    if (entry == std::end(compositions) || entry->first != first || entry->second != second)
        return 0;
    return entry->composite;
}

BidiClass bidi_class(char32_t code_point) {
    return find_value(bidi_classes, code_point, BidiClass::Other);
}

JoiningType joining_type(char32_t code_point) {
    return find_value(joining_types, code_point, JoiningType::U);
}

} // namespace quillory::url::unicode_data
