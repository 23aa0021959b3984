/*
 * Decides whether a domain needs the bidi rule and tests single labels against it. A label's first
 * character sets its direction, which then fixes the classes it may contain and how it may end.
 * The whole name must be put to is_bidi_domain first, because satisfies_bidi_rule refuses labels
 * that are fine in a purely left-to-right name, such as "1a", which starts with a digit.
 */
#include "url/idna_bidi.h"

#include "url/unicode_data.h"

#include <algorithm>
#include <initializer_list>

namespace quillory::url::idna {

using unicode_data::bidi_class;
using unicode_data::BidiClass;

namespace {

bool is_one_of(BidiClass value, std::initializer_list<BidiClass> classes) {
    return std::find(classes.begin(), classes.end(), value) != classes.end();
}

} // namespace

bool is_bidi_domain(std::span<const std::u32string> labels) {
    return std::any_of(labels.begin(), labels.end(), [](const std::u32string& label) {
        return std::any_of(label.begin(), label.end(), [](char32_t c) {
            return is_one_of(bidi_class(c), {BidiClass::R, BidiClass::AL, BidiClass::AN});
        });
    });
}

bool satisfies_bidi_rule(std::u32string_view label) {
    // The empty root label after a final dot has no direction to keep.
    if (label.empty())
        return true;
    const BidiClass first = bidi_class(label.front());
    // A digit or a mark gives no direction, so it cannot open a label.
    if (!is_one_of(first, {BidiClass::L, BidiClass::R, BidiClass::AL}))
        return false;
    const bool right_to_left = first != BidiClass::L;

    // The last character that is no mark decides how the label ends.
    auto last = label.rbegin();
    while (last != label.rend() && bidi_class(*last) == BidiClass::NSM)
        ++last;
    const BidiClass end = last == label.rend() ? BidiClass::NSM : bidi_class(*last);

    // Noted for the right-to-left check at the end; a left-to-right label is refused at its first
    // AN anyway.
    bool has_european_digit = false, has_arabic_digit = false;
    for (char32_t c : label) {
        const BidiClass value = bidi_class(c);
        has_european_digit |= value == BidiClass::EN;
        has_arabic_digit |= value == BidiClass::AN;
        const bool allowed =
            right_to_left ? is_one_of(value, {BidiClass::R, BidiClass::AL, BidiClass::AN, BidiClass::EN,
                                              BidiClass::ES, BidiClass::CS, BidiClass::ET, BidiClass::ON,
                                              BidiClass::BN, BidiClass::NSM})
                          : is_one_of(value, {BidiClass::L, BidiClass::EN, BidiClass::ES, BidiClass::CS,
                                              BidiClass::ET, BidiClass::ON, BidiClass::BN, BidiClass::NSM});
        if (!allowed)
            return false;
    }
    // A right-to-left label may end in either kind of digit but not hold both: R EN passes, R AN
    // EN fails.
    if (right_to_left)
        return is_one_of(end, {BidiClass::R, BidiClass::AL, BidiClass::EN, BidiClass::AN}) &&
               !(has_european_digit && has_arabic_digit);
    // L EN NSM passes, because the trailing mark was skipped above; L ES fails.
    return is_one_of(end, {BidiClass::L, BidiClass::EN});
}

} // namespace quillory::url::idna
