/*
 * Turns the host text of a URL into its serialised form or an error. parse_host picks the path: a
 * leading "[" means IPv6, which is read into eight pieces and written out again; an opaque host is
 * only checked and percent-encoded; anything else is percent-decoded, converted to ASCII and, if
 * its last label is a number, read as IPv4. That order matters, because digits and forbidden
 * characters may show only after decoding and mapping.
 */
#include "url/url_host.h"

#include "base/utf8.h"
#include "url/idna.h"
#include "url/url_code_points.h"
#include "url/url_percent_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillory::url::url_host {

using namespace url_code_points;

namespace {

const base::Error invalid_ipv4{"invalid IPv4 address"};
const base::Error invalid_ipv6{"invalid IPv6 address"};
const base::Error invalid_character{"invalid domain character"};
const base::Error empty_host{"empty host"};

// Anything above this is out of range for every part, so larger numbers need not be exact.
constexpr std::uint64_t ipv4_number_cap = 1ULL << 40;

// The views point into text, which must outlive them. There is at least one part, so callers may
// use back() unchecked; "1.2." gives "1", "2" and an empty part, which is how they notice a
// trailing dot.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// "0x" prefixes hexadecimal, a leading "0" octal; the empty remainder of "0x" is zero.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    // An empty part is no number, which makes "1..2" fail in parse_ipv4.
    if (text.empty())
        return std::nullopt;
    unsigned radix = 10;
    // The length test leaves a lone "0" decimal.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Refuses the 8 in "08", which is read as octal.
        if (digit >= radix)
            return std::nullopt;
        value = value * radix + digit;
        // Capping after each digit keeps the multiplication from wrapping round in 64 bits, and
        // the cap still exceeds 1 << 32, the largest limit parse_ipv4 compares with.
        if (value > ipv4_number_cap)
            value = ipv4_number_cap;
    }
    return value;
}

// One trailing dot is ignored, so "1.2.3.4." counts as a number, while "" and "." do not.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

base::Result<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_on_dots(domain);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return invalid_ipv4;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number)
            return invalid_ipv4;
        numbers.push_back(*number);
    }
    // Each part before the last stands for exactly one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255)
            return invalid_ipv4;
    }
    const std::uint64_t limit = 1ULL << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return invalid_ipv4;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));

    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((address >> shift) & 0xFF);
        if (shift > 0)
            text.push_back('.');
    }
    return text;
}

std::optional<unsigned> hex_digit(char32_t c) {
    if (!is_ascii_hex_digit(c))
        return std::nullopt;
    return is_ascii_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10;
}

// Fills the pieces from left to right; at "::" it notes in compress where the later pieces begin
// and moves them to the end afterwards. Without "::" there must be exactly eight pieces.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::u32string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // Reading past the end gives a value that is no code point, so looking ahead needs no bounds
    // checks.
    auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
    constexpr char32_t end = 0xFFFFFFFF;

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':')
            return std::nullopt;
        pointer += 2;
        compress = ++piece_index;
    }
    while (at(pointer) != end) {
        if (piece_index == 8)
            return std::nullopt;
        if (at(pointer) == ':') {
            // With a second "::" the lengths of the two gaps could not be told.
            if (compress)
                return std::nullopt;
            ++pointer;
            // The gap takes up one piece at once, so "::" stands for at least one zero piece.
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Takes four digits at most; a fifth ends up in the last branch below and fails.
        while (length < 4 && hex_digit(at(pointer))) {
            value = value * 16 + *hex_digit(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0 || piece_index > 6)
                return std::nullopt;
            // The digits just read as hexadecimal are really the first decimal number, so they are
            // read again.
            pointer -= length;
            int numbers_seen = 0;
            while (at(pointer) != end) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) != '.' || numbers_seen >= 4)
                        return std::nullopt;
                    ++pointer;
                }
                if (!is_ascii_digit(at(pointer)))
                    return std::nullopt;
                // A number that starts with 0 may have no further digit, so "01" fails. Checking
                // the range at each digit also rules out overflow.
                while (is_ascii_digit(at(pointer))) {
                    const unsigned number = at(pointer) - '0';
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255)
                        return std::nullopt;
                    ++pointer;
                }
                // Two decimal numbers share a piece, the first in the high byte: 192.168 becomes
                // 192 * 256 + 168 = 0xC0A8.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            // The address has stored its own pieces, so the assignment after this chain must not
            // run.
            break;
        } else if (at(pointer) == ':') {
            // Takes one colon only; a second one is met at the top of the loop as "::". A single
            // colon at the end, as in "1:", is an error.
            ++pointer;
            if (at(pointer) == end)
                return std::nullopt;
        } else if (at(pointer) != end) {
            return std::nullopt;
        }
        address[piece_index++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces after the gap to the end, the last one first. For "1::2" compress is 2
        // and piece_index 3, so a single swap brings the 2 from index 2 to index 7 and the zero
        // from there to index 2.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    return address;
}

// Lower-case hexadecimal pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialise_ipv6(const std::array<std::uint16_t, 8>& address) {
    // Starting at length 1 keeps a single zero piece from being shortened, and start 8 matches no
    // index if there is no longer run.
    std::size_t best_start = 8, best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        if (j - i > best_length)
            best_start = i, best_length = j - i;
        i = j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // The piece before the run has already written a colon, so only a run at the very
            // start needs both.
            text += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is kept, so a zero piece reads "0".
            if (digit != 0 || started || shift == 0) {
                text.push_back(digits[digit]);
                started = true;
            }
        }
        if (i != 7)
            text.push_back(':');
    }
    text.push_back(']');
    return text;
}

// Empty input gives an empty host, not an error.
base::Result<std::string> parse_opaque_host(std::u32string_view input) {
    std::string text;
    for (char32_t c : input) {
        if (is_forbidden_host_code_point(c))
            return invalid_character;
        url_percent_encoding::append_encoded(text, c, url_percent_encoding::EncodeSet::C0Control);
    }
    return text;
}

// Not strict, as a URL's host is: an ASCII domain is only lower-cased, "xn--" labels and all, so that
// hosts the web already uses parse as browsers parse them. Other domains go through UTS #46 ToASCII,
// non-transitional, hyphens and DNS lengths unchecked.
base::Result<std::string> domain_to_ascii(const std::string& domain) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string result;
    if (ascii) {
        result = domain;
        for (char& c : result)
            c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    } else {
        result = TRY(idna::domain_to_ascii(domain));
    }
    // Tested on the result, so it covers both an empty domain and one that the conversion leaves
    // empty.
    if (result.empty())
        return empty_host;
    // Runs after decoding, so a "/" written as "%2F" is refused too, as is a "%" that is still
    // there.
    for (unsigned char c : result) {
        if (is_forbidden_domain_code_point(c))
            return invalid_character;
    }
    return result;
}

} // namespace

base::Result<std::string> parse_host(std::u32string_view input, HostKind kind) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return invalid_ipv6;
        auto address = parse_ipv6_pieces(input.substr(1, input.size() - 2));
        if (!address)
            return invalid_ipv6;
        return serialise_ipv6(*address);
    }
    if (kind == HostKind::Opaque)
        return parse_opaque_host(input);

    // Escapes stand for UTF-8 bytes, so the text is encoded before they are decoded. The decode
    // and encode that follow replace bytes that are not valid UTF-8.
    const std::string domain =
        base::utf8_encode(base::utf8_decode(url_percent_encoding::percent_decode(base::utf8_encode(input))));
    std::string ascii_domain = TRY(domain_to_ascii(domain));
    // There is no way back to a domain from here: "foo.1" is an error, because "foo" is not a
    // number.
    if (ends_in_a_number(ascii_domain))
        return parse_ipv4(ascii_domain);
    return ascii_domain;
}

} // namespace quillory::url::url_host
