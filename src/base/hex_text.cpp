/*
 * Looks up two digits for each byte, high half first: 0xAF gives "af", and no bytes give empty
 * text.
 */
#include "base/hex_text.h"

namespace quillory::base {

std::string lower_hex(std::span<const unsigned char> bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (unsigned char byte : bytes) {
        text += hex[byte >> 4];
        text += hex[byte & 0xf];
    }
    return text;
}

} // namespace quillory::base
