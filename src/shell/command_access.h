#pragma once

// Which calls the page may make: the name must be allowed by the capability, from the window it
// names, on a page whose address matches one of its remote patterns.

#include <string_view>

namespace quillory::shell {

bool is_call_allowed(std::string_view window_label, std::string_view name, std::string_view page_url);

// Whether the address matches a pattern "ORIGIN/*": same scheme, host and port, any path.
bool matches_remote_pattern(std::string_view page_url, std::string_view pattern);

} // namespace quillory::shell
