/*
 * Compares the parsed parts, so a query after "/oauth" changes nothing, while an address that does
 * not parse is allowed.
 */
#include "shell/navigation_rule.h"

#include "url/url.h"

namespace quillory::shell {

NavigationDecision decide_navigation(std::string_view url, std::string_view figma_host) {
    auto parsed = url::parse_url(url);
    if (parsed && parsed->scheme == "https" && parsed->host == figma_host && parsed->pathname() == "/oauth")
        return NavigationDecision::HandOffToBrowser;
    return NavigationDecision::Allow;
}

} // namespace quillory::shell
