// Writing a parsed URL back as text, whole or by component, as the URL Standard's URL API does.

#include "url/url.h"

#include <array>
#include <utility>

namespace quillory::url {

namespace {

// A null port marks a scheme that is special but has no default port.
constexpr std::array<std::pair<std::string_view, std::optional<std::uint16_t>>, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

} // namespace

bool is_special_scheme(std::string_view scheme) {
    for (const auto& [name, port] : special_schemes) {
        if (name == scheme)
            return true;
    }
    return false;
}

// Null stands both for "file" and for a scheme outside the table; is_special_scheme tells the two
// apart.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& [name, port] : special_schemes) {
        if (name == scheme)
            return port;
    }
    return std::nullopt;
}

bool Url::is_special() const {
    return is_special_scheme(scheme);
}

// Query and fragment are tested for presence, not content, so an empty query still writes its "?"
// here, while search() gives "".
std::string Url::href() const {
    std::string text = protocol();
    if (host) {
        text += "//";
        if (!username.empty() || !password.empty()) {
            text += username;
            if (!password.empty())
                text += ":" + password;
            text += "@";
        }
        text += host_and_port();
    } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
        // Without this the first empty segment would read as the start of an authority.
        text += "/.";
    }
    // With scheme "s", no host and path {"", "p"}, this adds "//p" after the "/.", which gives
    // "s:/.//p".
    text += pathname();
    if (query)
        text += "?" + *query;
    if (fragment)
        text += "#" + *fragment;
    return text;
}

std::string Url::protocol() const {
    return scheme + ":";
}

std::string Url::host_and_port() const {
    if (!host)
        return "";
    return port ? *host + ":" + std::to_string(*port) : *host;
}

std::string Url::hostname() const {
    return host.value_or("");
}

std::string Url::port_text() const {
    return port ? std::to_string(*port) : "";
}

// Each segment brings its own leading slash, so {"a", ""} gives "/a/" and an empty list gives "".
std::string Url::pathname() const {
    if (opaque_path)
        return *opaque_path;
    std::string text;
    for (const auto& segment : path)
        text += "/" + segment;
    return text;
}

std::string Url::search() const {
    return query && !query->empty() ? "?" + *query : "";
}

std::string Url::hash() const {
    return fragment && !fragment->empty() ? "#" + *fragment : "";
}

} // namespace quillory::url
