/*
 * Writes two digits for each byte, high half first, so 0x0f becomes "0f"; an empty digest gives
 * empty text.
 */
#include "tools/hex_digest.h"

namespace quillory_lib::tools {

std::string hex_digest(std::span<const unsigned char> digest) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 0xf];
    }
    return text;
}

} // namespace quillory_lib::tools
