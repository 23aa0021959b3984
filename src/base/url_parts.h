#pragma once

// A light split of an address as the web view reports it (already serialised: scheme and host in lower
// case, default ports left out). It does not validate or normalise; it only finds the pieces the
// window's rules compare.

#include <optional>
#include <string_view>

namespace quillory_lib::base {

struct UrlParts {
    std::string_view scheme;
    bool hierarchical = false; // "scheme://authority/path"; false for blob:, data:, about: and the like
    std::string_view host;     // without user info and port
    std::string_view origin; // scheme, "://" and authority; the whole address up to ":" when not hierarchical
    std::string_view path;   // up to "?" or "#"; the opaque rest when not hierarchical
};

// Nothing when the text has no scheme.
std::optional<UrlParts> split_url(std::string_view url);

} // namespace quillory_lib::base
