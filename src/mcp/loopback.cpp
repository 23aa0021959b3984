/*
 * Cuts a header value down to its host name and compares that with three loopback names.
 */
#include "mcp/loopback.h"

#include "mcp/text_rules.h"

namespace quillory::mcp {

bool is_loopback_host(std::string_view host) {
    std::string_view name;
    if (host.starts_with('[')) {
        host.remove_prefix(1);
        name = host.substr(0, host.find(']'));
    } else {
        // "localhost:8080" gives "localhost", while "::1" without brackets gives an empty name and
        // is refused.
        name = host.substr(0, host.find(':'));
    }
    return equals_ignoring_ascii_case(name, "localhost") || name == "127.0.0.1" || name == "::1";
}

bool is_allowed_origin(std::string_view origin) {
    if (origin.empty())
        return true;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (origin.starts_with(scheme))
            return is_loopback_host(origin.substr(scheme.size()));
    }
    // Other schemes, and the literal origin "null", are refused.
    return false;
}

} // namespace quillory::mcp
