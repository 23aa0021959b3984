#pragma once

// URLs as the WHATWG URL Standard parses and writes them, so that the program reads an address
// exactly as a browser would. Parsing is a pure function; a failure carries a short text for the user.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::url {

struct Url {
    std::string scheme; // lower case, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host; // serialised: a domain, "[" IPv6 "]", dotted IPv4, opaque, or empty
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;          // segments, when there is no opaque path
    std::optional<std::string> opaque_path; // the whole path of a URL like "mailto:x"
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;

    // The serialisation, and the parts of it that the standard's URL API names.
    std::string href() const;
    std::string protocol() const; // scheme + ":"
    std::string host_and_port() const;
    std::string hostname() const;
    std::string port_text() const;
    std::string pathname() const;
    std::string search() const; // "" or "?" + query
    std::string hash() const;   // "" or "#" + fragment
};

// Parses input, resolved against base when one is given. Input that is not valid UTF-8 reads each bad
// byte as U+FFFD.
base::Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The scheme's default port, or nothing (also for every scheme that is not special).
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

} // namespace quillory::url
