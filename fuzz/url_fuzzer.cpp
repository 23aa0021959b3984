// Addresses come from pages and the network: parsing must never crash, and whatever parses must write
// out as text that parses back to the very same text, with and without a base.

#include "url/url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check_stable(std::string_view input, const quillory::url::Url* base) {
    auto url = quillory::url::parse_url(input, base);
    if (!url)
        return;
    const std::string href = url->href();
    auto again = quillory::url::parse_url(href);
    if (!again || again->href() != href)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto base = quillory::url::parse_url("https://user@example.org:8080/a/b/c?q#f");
    static const auto file_base = quillory::url::parse_url("file:///C:/dir/file");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_stable(input, nullptr);
    check_stable(input, &*base);
    check_stable(input, &*file_base);
    return 0;
}
