// sw_vers output is another program's text: reading it must never crash, and it refuses only a text
// whose part before the first "." is a number (optionally "+") below 15, white space around it aside.

#include "tools/macos_version.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!quillory::tools::macos_too_old(text))
        return 0;
    const char* space = " \t\n\r\f\v";
    auto start = text.find_first_not_of(space);
    text = text.substr(start, text.find_last_not_of(space) + 1 - start);
    std::string major(text.substr(0, text.find('.')));
    if (major.front() == '+')
        major.erase(0, 1);
    if (major.empty() || major.find_first_not_of("0123456789") != std::string::npos)
        std::abort();
    major.erase(0, std::min(major.find_first_not_of('0'), major.size()));
    if (major.size() > 2 || (!major.empty() && std::stoi(major) >= 15))
        std::abort();
    return 0;
}
