#include "base/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillory_lib::base {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr auto decode_table = make_decode_table();

// Two output characters for every 12 input bits: half the lookups of a character table.
using CharPair = std::array<char, 2>;
constexpr std::array<CharPair, 4096> make_pair_table() {
    std::array<CharPair, 4096> table{};
    for (unsigned i = 0; i < 4096; ++i)
        table[i] = {alphabet[i >> 6], alphabet[i & 63]};
    return table;
}

constexpr auto pair_table = make_pair_table();

} // namespace

std::string base64_encode(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    auto const* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    char* out = text.data();
    std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        std::memcpy(out, pair_table[group >> 12].data(), 2);
        std::memcpy(out + 2, pair_table[group & 4095].data(), 2);
        out += 4;
    }
    std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        std::uint32_t group = in[whole] << 16;
        if (rest == 2)
            group |= in[whole + 1] << 8;
        out[0] = alphabet[group >> 18];
        out[1] = alphabet[(group >> 12) & 63];
        if (rest == 2)
            out[2] = alphabet[(group >> 6) & 63];
    }
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return std::string();
    std::size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    std::string bytes(text.size() / 4 * 3 - padding, '\0');
    auto const* in = reinterpret_cast<const std::uint8_t*>(text.data());
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());

    std::size_t full_groups = text.size() / 4 - (padding > 0 ? 1 : 0);
    for (std::size_t g = 0; g < full_groups; ++g, in += 4, out += 3) {
        std::uint32_t a = decode_table[in[0]], b = decode_table[in[1]];
        std::uint32_t c = decode_table[in[2]], d = decode_table[in[3]];
        // Any invalid character has its top bits set.
        if ((a | b | c | d) & 0xc0)
            return std::nullopt;
        std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<std::uint8_t>(group >> 16);
        out[1] = static_cast<std::uint8_t>(group >> 8);
        out[2] = static_cast<std::uint8_t>(group);
    }
    if (padding > 0) {
        std::uint32_t a = decode_table[in[0]], b = decode_table[in[1]];
        std::uint32_t c = padding == 1 ? decode_table[in[2]] : 0;
        if ((a | b | c) & 0xc0)
            return std::nullopt;
        std::uint32_t group = (a << 18) | (b << 12) | (c << 6);
        // Bits below the last whole byte must be zero, or two texts would decode to the same bytes.
        if (padding == 2 ? (group & 0xffff) != 0 : (group & 0xff) != 0)
            return std::nullopt;
        out[0] = static_cast<std::uint8_t>(group >> 16);
        if (padding == 1)
            out[1] = static_cast<std::uint8_t>(group >> 8);
    }
    return bytes;
}

} // namespace quillory_lib::base
