// Reads one host a line and writes, a line each, the host name that parsing "https://" host "/" gives,
// or "failure": what the comparison with the reference URL implementation feeds it.

#include "url/url.h"

#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    std::string output;
    for (std::string host; std::getline(std::cin, host);) {
        const auto url = quillory::url::parse_url("https://" + host + "/");
        output += url ? url->hostname() : "failure";
        output += '\n';
    }
    std::cout << output << std::flush;
    return std::cout ? 0 : 1;
}
