/*
 * Cuts an address into views of the caller's text without copying, so that text must outlive the
 * parts. The first colon ends the scheme, and "//" right after it decides whether there is an
 * authority to split further.
 */
#include "base/url_parts.h"

namespace quillory_lib::base {

std::optional<UrlParts> split_url(std::string_view url) {
    auto colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = url.substr(0, colon);
    auto rest = url.substr(colon + 1);
    auto path_end = [](std::string_view text) { return text.substr(0, text.find_first_of("?#")); };
    if (!rest.starts_with("//")) {
        parts.origin = url.substr(0, colon + 1);
        parts.path = path_end(rest);
        return parts;
    }
    parts.hierarchical = true;
    auto after_slashes = rest.substr(2);
    auto authority = after_slashes.substr(0, after_slashes.find_first_of("/?#"));
    parts.origin = url.substr(0, colon + 3 + authority.size());
    auto host =
        authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    // A bracketed IPv6 host holds colons of its own; the port comes after the bracket.
    auto port_search_from = host.starts_with('[') ? host.find(']') : 0;
    // With no port this is npos, and the substr below then takes the whole host.
    auto port_colon = host.find(':', port_search_from == std::string_view::npos ? 0 : port_search_from);
    parts.host = host.substr(0, port_colon);
    parts.path = path_end(after_slashes.substr(authority.size()));
    return parts;
}

} // namespace quillory_lib::base
