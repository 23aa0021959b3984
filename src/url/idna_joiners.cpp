/*
 * Checks each zero-width joiner and non-joiner in a label against its neighbours.
 * satisfies_joiner_rules first looks for a virama; for a non-joiner without one, the two helpers
 * scan outwards for letters that connect across it.
 */
#include "url/idna_joiners.h"

#include "url/unicode_data.h"

#include <cstddef>

namespace quillory::url::idna {

using unicode_data::joining_type;
using unicode_data::JoiningType;

namespace {

constexpr char32_t zero_width_non_joiner = 0x200C, zero_width_joiner = 0x200D;
constexpr std::uint8_t virama_combining_class = 9;

// Transparent characters (most marks) between a letter and the non-joiner do not count.
bool joins_on_the_left(std::u32string_view label, std::size_t joiner) {
    // i stays one past the character read, so the unsigned index cannot drop below zero.
    for (std::size_t i = joiner; i > 0; --i) {
        const JoiningType type = joining_type(label[i - 1]);
        if (type != JoiningType::T)
            return type == JoiningType::L || type == JoiningType::D;
    }
    return false;
}

// The mirror image: types R and D are the ones that join to the character before them.
bool joins_on_the_right(std::u32string_view label, std::size_t joiner) {
    for (std::size_t i = joiner + 1; i < label.size(); ++i) {
        const JoiningType type = joining_type(label[i]);
        if (type != JoiningType::T)
            return type == JoiningType::R || type == JoiningType::D;
    }
    return false;
}

} // namespace

bool satisfies_joiner_rules(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != zero_width_non_joiner && label[i] != zero_width_joiner)
            continue;
        // The virama must stand directly before. Testing i > 0 first keeps a leading joiner from
        // reading outside the label.
        if (i > 0 && unicode_data::combining_class(label[i - 1]) == virama_combining_class)
            continue;
        if (label[i] == zero_width_joiner)
            return false;
        if (!joins_on_the_left(label, i) || !joins_on_the_right(label, i))
            return false;
    }
    return true;
}

} // namespace quillory::url::idna
