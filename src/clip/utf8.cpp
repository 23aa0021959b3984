/*
 * Validates text in one forward pass, one sequence per turn. The lead byte sets the length and the
 * range of the second byte, which is enough to rule out every forbidden form; later bytes need
 * only be 0x80 to 0xBF.
 */
#include "clip/utf8.h"

#include <cstddef>

namespace quillory_lib::clip {

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            if (byte == 0xE0)
                low = 0xA0; // overlong
            else if (byte == 0xED)
                high = 0x9F; // surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            if (byte == 0xF0)
                low = 0x90; // overlong
            else if (byte == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            // A continuation byte with no lead, 0xC0 or 0xC1 (always overlong), or 0xF5 and above.
            return false;
        }
        // Keeps the reads below inside the text: E2 82 at the end has 2 bytes left of 3.
        if (size - i < length)
            return false;
        auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace quillory_lib::clip
