#pragma once

// The main window's sizes, given in logical pixels (96 to the inch) and turned into the physical
// pixels of a monitor: the window is per-monitor DPI aware, so Windows scales nothing for it.

#include "config/window.h"

#include <windows.h>

namespace quillory::platform::win32 {

inline constexpr UINT logical_dpi = USER_DEFAULT_SCREEN_DPI;
inline constexpr SIZE initial_inner_size{config::window_initial_size.width,
                                         config::window_initial_size.height};
inline constexpr SIZE minimum_inner_size{config::window_least_size.width, config::window_least_size.height};

// Rounded to the nearest pixel.
SIZE physical_size(SIZE logical, UINT dpi);

// The outer size of a window with this style whose client area is `inner` physical pixels at `dpi`:
// the frame and title bar grow with the DPI too.
SIZE outer_size(SIZE inner, DWORD style, DWORD extended_style, UINT dpi);

// The outer rectangle of a window of `inner` logical pixels, centred in `area` (physical pixels) at
// `dpi`. A window larger than the area starts at its top left corner, so its title bar stays in reach.
RECT centred_placement(SIZE inner, DWORD style, DWORD extended_style, UINT dpi, const RECT& area);

} // namespace quillory::platform::win32
