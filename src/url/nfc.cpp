#include "url/nfc.h"

#include "url/unicode_data.h"

#include <algorithm>
#include <cstddef>

namespace quillory::url {

using namespace unicode_data;

namespace {

// Hangul syllables are composed of leading consonants, vowels and optional trailing consonants by
// arithmetic, not by table.
constexpr char32_t syllable_base = 0xAC00, leading_base = 0x1100, vowel_base = 0x1161, trailing_base = 0x11A7;
constexpr char32_t leading_count = 19, vowel_count = 21, trailing_count = 28;
constexpr char32_t syllable_count = leading_count * vowel_count * trailing_count;

void append_decomposed(std::u32string& out, char32_t c) {
    if (c >= syllable_base && c < syllable_base + syllable_count) {
        const char32_t index = c - syllable_base;
        out.push_back(leading_base + index / (vowel_count * trailing_count));
        out.push_back(vowel_base + index % (vowel_count * trailing_count) / trailing_count);
        if (index % trailing_count != 0)
            out.push_back(trailing_base + index % trailing_count);
        return;
    }
    const std::u32string_view decomposition = canonical_decomposition(c);
    if (decomposition.empty())
        out.push_back(c);
    else
        out.append(decomposition);
}

char32_t compose(char32_t first, char32_t second) {
    if (first >= leading_base && first < leading_base + leading_count && second >= vowel_base &&
        second < vowel_base + vowel_count)
        return syllable_base + ((first - leading_base) * vowel_count + second - vowel_base) * trailing_count;
    if (first >= syllable_base && first < syllable_base + syllable_count &&
        (first - syllable_base) % trailing_count == 0 && second > trailing_base &&
        second < trailing_base + trailing_count)
        return first + (second - trailing_base);
    return primary_composite(first, second);
}

// Canonical ordering: each run of non-starters sorted by combining class, keeping the order of equals.
void reorder(std::u32string& text) {
    auto by_class = [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); };
    auto is_starter = [](char32_t c) { return combining_class(c) == 0; };
    for (auto run = text.begin(); run != text.end();) {
        run = std::find_if_not(run, text.end(), is_starter);
        const auto run_end = std::find_if(run, text.end(), is_starter);
        std::stable_sort(run, run_end, by_class);
        run = run_end;
    }
}

} // namespace

std::u32string to_nfc(std::u32string_view text) {
    std::u32string decomposed;
    for (char32_t c : text)
        append_decomposed(decomposed, c);
    reorder(decomposed);

    // A character joins the last starter unless something between them is a starter or has a
    // combining class at least its own. Canonical order makes the last one between them the highest.
    std::u32string composed;
    constexpr std::size_t no_starter = std::u32string::npos;
    std::size_t starter = no_starter;
    std::uint8_t last_class = 0;
    for (char32_t c : decomposed) {
        const std::uint8_t ccc = combining_class(c);
        if (starter != no_starter && (composed.size() == starter + 1 || last_class < ccc)) {
            if (const char32_t composite = compose(composed[starter], c)) {
                composed[starter] = composite;
                continue;
            }
        }
        if (ccc == 0)
            starter = composed.size();
        last_class = ccc;
        composed.push_back(c);
    }
    return composed;
}

} // namespace quillory::url
