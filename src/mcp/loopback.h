#pragma once

// The loopback-only checks of the Host and Origin headers, which keep web pages of other sites (DNS
// rebinding included) from reaching the bridge through the user's browser.

#include <string_view>

namespace quillory::mcp {

// "localhost", "127.0.0.1" or "::1" (ASCII case ignored), the latter in brackets; a port after the
// host is not examined.
bool is_loopback_host(std::string_view host);

// An empty Origin (no browser page) passes; otherwise an http or https origin on a loopback host.
bool is_allowed_origin(std::string_view origin);

} // namespace quillory::mcp
