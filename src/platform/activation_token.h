#pragma once

// What the desktop started a copy with so that its window may come forward: an xdg-activation token
// (Wayland) and a startup notification id (X11). Either may be missing; on Windows, where a later
// start lets the running copy take the foreground instead, both are.

#include <optional>
#include <string>

namespace quillory::platform {

struct ActivationToken {
    std::optional<std::string> wayland;
    std::optional<std::string> x11;
};

} // namespace quillory::platform
