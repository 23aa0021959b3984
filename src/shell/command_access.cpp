#include "shell/command_access.h"

#include "config/capability.h"

#include <algorithm>

namespace quillory::shell {

bool matches_remote_pattern(std::string_view page_url, std::string_view pattern) {
    if (!pattern.ends_with("/*"))
        return false;
    // The web view reports addresses serialised: scheme and host in lower case, default ports left out.
    // So "ORIGIN/" as a prefix pins scheme, host and port exactly; user info or another port would put
    // something other than "/" right after the origin.
    auto origin_and_slash = pattern.substr(0, pattern.size() - 1);
    return page_url.starts_with(origin_and_slash);
}

bool is_call_allowed(std::string_view window_label, std::string_view name, std::string_view page_url) {
    const auto& capability = config::remote_capability();
    auto has = [](const auto& list, std::string_view value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    if (!has(capability.windows, window_label))
        return false;
    if (!has(config::allowed_names(), name) || has(config::denied_names(), name))
        return false;
    return std::any_of(capability.remote_urls.begin(), capability.remote_urls.end(),
                       [&](const auto& pattern) { return matches_remote_pattern(page_url, pattern); });
}

} // namespace quillory::shell
