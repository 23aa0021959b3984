#include "url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillory::url::punycode {

namespace {

constexpr std::uint32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr char32_t initial_n = 0x80;
constexpr char delimiter = '-';
constexpr std::uint32_t max_int = std::numeric_limits<std::uint32_t>::max();

bool is_basic(char32_t c) {
    return c < 0x80;
}

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    // Brings delta down to 455 or less, so the product in the return stays small and cannot
    // overflow.
    while (delta > ((base - t_min) * t_max) / 2) {
        delta /= base - t_min;
        k += base;
    }
    return k + (base - t_min + 1) * delta / (delta + skew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    // Keeps the unsigned subtraction from wrapping. With bias 72, k = 36 and 72 give 1, and 108
    // gives 26.
    if (k <= bias)
        return t_min;
    return std::min(k - bias, t_max);
}

// Letters of either case, then digits; base when the character is no digit.
std::uint32_t digit_value(char c) {
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= '0' && c <= '9')
        return c - '0' + 26;
    return base;
}

char digit_character(std::uint32_t digit) {
    return static_cast<char>(digit < 26 ? 'a' + digit : '0' + digit - 26);
}

bool is_scalar_value(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

std::optional<std::u32string> decode(std::string_view text) {
    if (text.size() > max_length)
        return std::nullopt;
    std::u32string output;
    // The basic code points come before the last delimiter; without any, a leading "-" is no delimiter.
    const std::size_t last_delimiter = text.rfind(delimiter);
    std::size_t in = 0;
    if (last_delimiter != std::string_view::npos && last_delimiter > 0) {
        for (char c : text.substr(0, last_delimiter)) {
            if (!is_basic(static_cast<unsigned char>(c)))
                return std::nullopt;
            output.push_back(static_cast<unsigned char>(c));
        }
        in = last_delimiter + 1;
    }

    char32_t n = initial_n;
    std::uint32_t i = 0, bias = initial_bias;
    while (in < text.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t weight = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= text.size())
                return std::nullopt;
            const std::uint32_t digit = digit_value(text[in++]);
            if (digit >= base || digit > (max_int - i) / weight)
                return std::nullopt;
            i += digit * weight;
            const std::uint32_t t = threshold(k, bias);
            if (digit < t)
                break;
            if (weight > max_int / (base - t))
                return std::nullopt;
            weight *= base - t;
        }
        const auto length = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > max_int - n)
            return std::nullopt;
        n += i / length;
        i %= length;
        if (!is_scalar_value(n))
            return std::nullopt;
        output.insert(output.begin() + i, n);
        ++i;
    }
    return output;
}

std::optional<std::string> encode(std::u32string_view text) {
    if (text.size() > max_length)
        return std::nullopt;
    std::string output;
    for (char32_t c : text) {
        if (is_basic(c))
            output.push_back(static_cast<char>(c));
    }
    const auto basic_count = static_cast<std::uint32_t>(output.size());
    if (basic_count > 0)
        output.push_back(delimiter);

    char32_t n = initial_n;
    std::uint32_t delta = 0, bias = initial_bias;
    for (std::uint32_t handled = basic_count; handled < text.size();) {
        char32_t m = std::numeric_limits<char32_t>::max();
        for (char32_t c : text) {
            if (c >= n)
                m = std::min(m, c);
        }
        if (m - n > (max_int - delta) / (handled + 1))
            return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : text) {
            if (c < n && ++delta == 0)
                return std::nullopt;
            if (c != n)
                continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t)
                    break;
                output.push_back(digit_character(t + (q - t) % (base - t)));
                q = (q - t) / (base - t);
            }
            output.push_back(digit_character(q));
            bias = adapt(delta, handled + 1, handled == basic_count);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return output;
}

} // namespace quillory::url::punycode
