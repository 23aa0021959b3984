#include "url/unicode_data.h"

#include <algorithm>
#include <iterator>

namespace quillory::url::unicode_data {

namespace {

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

// The tables of runs hold one entry wherever the value changes, from U+0000 on: its first code point
// above eight bits of value. The IDNA rows keep the status in bits 5 to 7 and the length of the
// mapping below, with the mapping's offset in idna_mapping_offsets.
#include "unicode_tables.inc"

template <std::size_t N> std::uint8_t run_value(const std::uint32_t (&runs)[N], char32_t code_point) {
    const auto* run = std::upper_bound(std::begin(runs), std::end(runs), code_point << 8 | 0xFF);
    return static_cast<std::uint8_t>(*std::prev(run) & 0xFF);
}

} // namespace

IdnaMapping idna_mapping(char32_t code_point) {
    const auto* row =
        std::upper_bound(std::begin(idna_rows), std::end(idna_rows), code_point << 8 | 0xFF) - 1;
    const std::uint16_t offset = idna_mapping_offsets[row - std::begin(idna_rows)];
    return {static_cast<IdnaStatus>(*row >> 5 & 0x7),
            std::u32string_view(idna_mapping_pool + offset, *row & 0x1F)};
}

std::uint8_t combining_class(char32_t code_point) {
    return run_value(combining_class_runs, code_point);
}

bool is_mark(char32_t code_point) {
    return run_value(mark_runs, code_point) != 0;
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
    return static_cast<BidiClass>(run_value(bidi_class_runs, code_point));
}

JoiningType joining_type(char32_t code_point) {
    return static_cast<JoiningType>(run_value(joining_type_runs, code_point));
}

} // namespace quillory::url::unicode_data
