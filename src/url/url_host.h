#pragma once

// The host parser of the URL Standard: domains (through IDNA), IPv4 in all its numeric forms, IPv6,
// and the opaque hosts of schemes that are not special. Hosts come back serialised.

#include "base/result.h"

#include <string>
#include <string_view>

namespace quillory::url::url_host {

// Opaque hosts are the hosts of URLs whose scheme is not special; they are only percent-encoded.
enum class HostKind { Domain, Opaque };

base::Result<std::string> parse_host(std::u32string_view input, HostKind kind);

} // namespace quillory::url::url_host
