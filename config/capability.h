#pragma once

// Permissions and the one capability. Each command has an allow and a deny permission; the capability
// "quillory-remote" grants the allow permissions and the two window operations to the main window on
// pages of the front-end and product site origins, and nothing else.

#include <string>
#include <vector>

namespace quillory::config {

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> remote_urls; // origin + "/*"
    std::vector<std::string> permissions;
};

// "allow-" and "deny-" for every command, with "-" for "_": thirty in all.
std::vector<std::string> permissions();

const Capability& remote_capability();

// The names the capability lets the page call (seventeen), and the names it forbids (none).
const std::vector<std::string>& allowed_names();
const std::vector<std::string>& denied_names();

} // namespace quillory::config
