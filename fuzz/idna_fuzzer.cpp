// Host names come from pages and the network: the domain-name step must never crash, what it gives is
// ASCII that the step leaves as it is, and whatever decodes as Punycode encodes and decodes back to the
// same text.

#include "url/idna.h"
#include "url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace idna = quillory::url::idna;
    namespace punycode = quillory::url::punycode;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto ascii = idna::domain_to_ascii(input)) {
        if (!std::all_of(ascii->begin(), ascii->end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            std::abort();
        auto again = idna::domain_to_ascii(*ascii);
        if (!again || *again != *ascii)
            std::abort();
    }
    if (auto text = punycode::decode(input)) {
        auto encoded = punycode::encode(*text);
        if (!encoded || punycode::decode(*encoded) != text)
            std::abort();
    }
    return 0;
}
