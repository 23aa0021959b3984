// The page's suggested file name is outside input: cleaning must never crash, and must give UTF-8 of
// at most 200 characters with no path separator or control character, unchanged by cleaning again.

#include "base/utf8.h"
#include "saves/suggested_name.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::saves;
    auto cleaned = clean_suggested_name(std::string_view(reinterpret_cast<const char*>(data), size));
    if (quillory::base::utf8_lossy(cleaned) != cleaned || clean_suggested_name(cleaned) != cleaned)
        std::abort();
    std::size_t characters = 0;
    for (unsigned char byte : cleaned) {
        if ((byte & 0xc0) != 0x80)
            ++characters;
        if (byte == '/' || byte == ':' || byte == '\\' || byte < 0x20 || byte == 0x7f)
            std::abort();
    }
    if (characters > suggested_name_characters || cleaned.find("\xc2\x80") != std::string::npos)
        std::abort();
    return 0;
}
