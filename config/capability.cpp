/*
 * Derives permission names from the command table, grants the allow half of them in a single
 * capability, and turns that capability back into the names the page may call. Both directions go
 * through permission_name, so a command added to the table is granted and listed without a change
 * here. The capability and the name lists are built on first use and handed out as const
 * references that stay valid.
 */
#include "config/capability.h"

#include "config/commands.h"
#include "config/settings.h"
#include "config/window_label.h"

#include <algorithm>

namespace quillory::config {

namespace {

// These two are not in the command table, so they are mapped by hand in allowed_name and granted
// by hand in remote_capability.
constexpr std::string_view window_start_dragging = "core:window:allow-start-dragging";
constexpr std::string_view window_toggle_maximize = "core:window:allow-toggle-maximize";

// "allow-" with clip_read gives "allow-clip-read".
std::string permission_name(std::string_view prefix, std::string_view command) {
    std::string name(prefix);
    for (char c : command)
        name.push_back(c == '_' ? '-' : c);
    return name;
}

// The command or window operation that a granted permission allows; empty for a deny permission.
std::string allowed_name(const std::string& permission) {
    if (permission == window_start_dragging)
        return std::string(start_dragging);
    if (permission == window_toggle_maximize)
        return std::string(toggle_maximize);
    // Builds each command's permission and compares, so no "-" has to be turned back into "_".
    for (const auto& command : commands()) {
        if (permission == permission_name("allow-", command.name))
            return std::string(command.name);
    }
    return {};
}

} // namespace

std::vector<std::string> permissions() {
    std::vector<std::string> result;
    for (const auto& command : commands()) {
        result.push_back(permission_name("allow-", command.name));
        result.push_back(permission_name("deny-", command.name));
    }
    return result;
}

const Capability& remote_capability() {
    static const Capability capability = [] {
        Capability c{"quillory-remote",
                     {std::string(main_window_label)},
                     {std::string(frontend_origin) + "/*", std::string(site_origin) + "/*"},
                     {}};
        // Fifteen commands and the two window operations make seventeen permissions.
        for (const auto& command : commands())
            c.permissions.push_back(permission_name("allow-", command.name));
        c.permissions.emplace_back(window_start_dragging);
        c.permissions.emplace_back(window_toggle_maximize);
        return c;
    }();
    return capability;
}

const std::vector<std::string>& allowed_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& permission : remote_capability().permissions) {
            auto name = allowed_name(permission);
            // Skips permissions that allow nothing and names already listed, keeping the order of
            // the grants.
            if (!name.empty() && std::find(result.begin(), result.end(), name) == result.end())
                result.push_back(name);
        }
        return result;
    }();
    return names;
}

const std::vector<std::string>& denied_names() {
    // Stays empty because the capability grants no deny permission.
    static const std::vector<std::string> names;
    return names;
}

} // namespace quillory::config
