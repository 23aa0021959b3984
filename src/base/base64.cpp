/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Encoding passes
 * through up to three stages: SSSE3 blocks where the processor has them, a pair table for the
 * remaining whole groups, then a padded group for one or two left-over bytes. Each stage starts
 * where the one before stopped. Decoding looks characters up in a table built at compile time and
 * gives up at the first bad group, so a caller gets the full result or nothing.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quillory::base {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xff;

// "=" stays invalid in this table, which is how padding anywhere but at the end gets refused.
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
// The first two characters of "Man" come from its top 12 bits, 0x4d6: 0x4d6 >> 6 is 19 ("T") and
// 0x4d6 & 63 is 22 ("W").
constexpr std::array<CharPair, 4096> make_pair_table() {
    std::array<CharPair, 4096> table{};
    for (unsigned i = 0; i < 4096; ++i)
        table[i] = {alphabet[i >> 6], alphabet[i & 63]};
    return table;
}

constexpr auto pair_table = make_pair_table();

#if defined(__x86_64__)
// 12 bytes to 16 characters per step with SSSE3, after Wojciech Mula's pshufb method: spread the 4
// six-bit indices of each 3-byte group into bytes, then add to each the offset of its alphabet range.
// Answers how many input bytes it encoded; the caller does the rest, so reads never pass the end.
__attribute__((target("ssse3"))) std::size_t encode_blocks(const std::uint8_t* in, std::size_t size,
                                                           char* out) {
    // Arguments run from the highest byte down, so each group lands in memory as bytes 1, 0, 2, 1:
    // two 16-bit lanes, each holding two of the indices whole.
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i offsets =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t done = 0;
    // A load takes 16 bytes though only 12 are used, hence the bound. With 24 bytes the loop runs
    // once and leaves 12 to the caller.
    for (; done + 16 <= size; done += 12, out += 16) {
        __m128i bytes =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)), spread);
        // Multiplying stands in for a different shift in each 16-bit lane: the high halves shift
        // right by 10 and 6, the low products below shift left by 4 and 8.
        __m128i high =
            _mm_mulhi_epu16(_mm_and_si128(bytes, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        __m128i low =
            _mm_mullo_epi16(_mm_and_si128(bytes, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        __m128i indices = _mm_or_si128(high, low);
        // 0..25 pick range 13 ("A"), 26..51 range 0, 52..61 ranges 1 to 10, 62 and 63 ranges 11 and 12.
        __m128i range = _mm_subs_epu8(indices, _mm_set1_epi8(51));
        range =
            _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), indices), _mm_set1_epi8(13)));
        __m128i text = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), indices);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
    }
    return done;
}

// Must be asked before encode_blocks runs: that function alone is built for SSSE3, and a processor
// without it would stop on an illegal instruction.
bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

} // namespace

void base64_encode_to(std::string_view bytes, char* out) {
    auto const* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t whole = bytes.size() / 3 * 3;
    std::size_t start = 0;
#if defined(__x86_64__)
    if (has_ssse3()) {
        start = encode_blocks(in, whole, out);
        // start is a multiple of 12, so the division is exact: 12 bytes in move out by 16
        // characters.
        out += start / 3 * 4;
    }
#endif
    for (std::size_t i = start; i < whole; i += 3) {
        std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        std::memcpy(out, pair_table[group >> 12].data(), 2);
        std::memcpy(out + 2, pair_table[group & 4095].data(), 2);
        out += 4;
    }
    std::size_t rest = bytes.size() - whole;
    // One byte gives two characters and "==": "M" becomes "TQ==". Two bytes give three characters
    // and one "=".
    if (rest > 0) {
        std::uint32_t group = in[whole] << 16;
        if (rest == 2)
            group |= in[whole + 1] << 8;
        out[0] = alphabet[group >> 18];
        out[1] = alphabet[(group >> 12) & 63];
        out[2] = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        out[3] = '=';
    }
}

std::string base64_encode(std::string_view bytes) {
    std::string text(base64_encoded_size(bytes.size()), '\0');
    base64_encode_to(bytes, text.data());
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Together with the empty check below, this guarantees at least four characters before the
    // last two are read.
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (text.empty())
        return std::string();
    std::size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    std::string bytes(text.size() / 4 * 3 - padding, '\0');
    auto const* in = reinterpret_cast<const std::uint8_t*>(text.data());
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());

    // A padded group is held back from the loop, where its "=" would count as invalid.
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
        // "TQ==" leaves only zeros under its one byte and passes; "TR==" leaves 0x1000 and is
        // refused.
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

} // namespace quillory::base
