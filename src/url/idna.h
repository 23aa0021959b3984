#pragma once

// Domain names to their ASCII form by UTS #46 ToASCII, set up as the URL Standard does for a URL's
// host: nontransitional (so "faß" stays "faß" and becomes "xn--fa-hia"), hyphens anywhere, the bidi
// and joiner rules checked, no STD3 rules, no DNS lengths, invalid Punycode an error.

#include "base/result.h"

#include <string>
#include <string_view>

namespace quillory::url::idna {

// Fails with "invalid international domain name". An empty result is not a failure here.
base::Result<std::string> domain_to_ascii(std::string_view utf8_domain);

} // namespace quillory::url::idna
