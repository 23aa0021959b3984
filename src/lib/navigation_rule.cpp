/*
 * Picks out one address, https on the given host with exactly the path "/oauth", for the browser;
 * every other one is allowed.
 */
#include "lib/navigation_rule.h"

#include "base/url_parts.h"

namespace quillory_lib {

NavigationDecision decide_navigation(std::string_view url, std::string_view figma_host) {
    auto parts = base::split_url(url);
    if (parts && parts->hierarchical && parts->scheme == "https" && parts->host == figma_host &&
        parts->path == "/oauth")
        return NavigationDecision::HandOffToBrowser;
    return NavigationDecision::Allow;
}

} // namespace quillory_lib
