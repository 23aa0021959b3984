#pragma once

// The main window's facts, the same on every platform: its size when it opens and the least the user
// may make it, in logical pixels of its client area (the page's own size), and the colour it shows
// until the page paints.

#include <cstdint>

namespace quillory::config {

struct WindowSize {
    int width;
    int height;
};

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

inline constexpr WindowSize window_initial_size{1440, 900};
inline constexpr WindowSize window_least_size{960, 620};
inline constexpr Colour window_background{7, 8, 12};

} // namespace quillory::config
