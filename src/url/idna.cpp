#include "url/idna.h"

#include "base/utf8.h"
#include "url/idna_bidi.h"
#include "url/idna_joiners.h"
#include "url/nfc.h"
#include "url/punycode.h"
#include "url/unicode_data.h"

#include <algorithm>
#include <vector>

namespace quillory::url::idna {

using namespace unicode_data;

namespace {

const base::Error invalid_domain{"invalid international domain name"};

constexpr std::u32string_view ace_prefix = U"xn--";

bool is_ascii(char32_t c) {
    return c < 0x80;
}

bool all_ascii(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), is_ascii);
}

std::u32string map(std::u32string_view domain) {
    std::u32string mapped;
    for (char32_t c : domain) {
        const IdnaMapping entry = idna_mapping(c);
        switch (entry.status) {
        case IdnaStatus::Mapped:
            mapped.append(entry.mapping);
            break;
        case IdnaStatus::Ignored:
            break;
        case IdnaStatus::Valid:
        case IdnaStatus::Disallowed: // left in place for the validity check to refuse
            mapped.push_back(c);
            break;
        }
    }
    return mapped;
}

std::vector<std::u32string> split_labels(std::u32string_view domain) {
    std::vector<std::u32string> labels;
    while (true) {
        const std::size_t dot = domain.find(U'.');
        labels.emplace_back(domain.substr(0, dot));
        if (dot == std::u32string_view::npos)
            return labels;
        domain.remove_prefix(dot + 1);
    }
}

// The validity criteria for nontransitional processing.
bool is_valid_label(std::u32string_view label) {
    if (to_nfc(label) != label || label.starts_with(ace_prefix) || label.find(U'.') != label.npos)
        return false;
    if (!label.empty() && is_mark(label.front()))
        return false;
    const bool statuses_ok = std::all_of(
        label.begin(), label.end(), [](char32_t c) { return idna_mapping(c).status == IdnaStatus::Valid; });
    return statuses_ok && satisfies_joiner_rules(label);
}

// A label in its Unicode form: an "xn--" label decoded, any other as it is.
base::Result<std::u32string> unicode_label(std::u32string label) {
    if (label.starts_with(ace_prefix)) {
        if (!all_ascii(label))
            return invalid_domain;
        const std::string ascii(label.begin() + ace_prefix.size(), label.end());
        auto decoded = punycode::decode(ascii);
        // Punycode for an empty or ASCII label would be a second spelling of a plain name.
        if (!decoded || decoded->empty() || all_ascii(*decoded))
            return invalid_domain;
        label = std::move(*decoded);
    }
    if (!is_valid_label(label))
        return invalid_domain;
    return label;
}

} // namespace

base::Result<std::string> domain_to_ascii(std::string_view utf8_domain) {
    if (!base::is_valid_utf8(utf8_domain))
        return invalid_domain;
    std::vector<std::u32string> labels = split_labels(to_nfc(map(base::utf8_decode(utf8_domain))));
    for (auto& label : labels)
        label = TRY(unicode_label(std::move(label)));
    if (is_bidi_domain(labels) && !std::all_of(labels.begin(), labels.end(), satisfies_bidi_rule))
        return invalid_domain;

    std::string ascii;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0)
            ascii.push_back('.');
        if (all_ascii(labels[i])) {
            ascii += base::utf8_encode(labels[i]);
            continue;
        }
        // Punycode longer than decoding takes would not read back.
        auto encoded = punycode::encode(labels[i]);
        if (!encoded || encoded->size() > punycode::max_length)
            return invalid_domain;
        ascii += "xn--" + *encoded;
    }
    return ascii;
}

} // namespace quillory::url::idna
