// Page chunks arrive as Base64 text: decoding must never crash, and whatever decodes must encode back
// to the very same text (the decoder is strict, so each text has one meaning).

#include "base/base64.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = quillory::base::base64_decode(text)) {
        if (quillory::base::base64_encode(*bytes) != text)
            std::abort();
    }
    return 0;
}
