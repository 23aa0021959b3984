/*
 * Scales a logical client size to the DPI, adds the frame, then centres the outer rectangle.
 */
#include "platform/win32/window_geometry.h"

#include <algorithm>

namespace quillory::platform::win32 {

SIZE physical_size(SIZE logical, UINT dpi) {
    auto scale = [dpi](LONG length) {
        // The product is held in 64 bits before the division; 801 at 120 DPI gives 1001.
        return static_cast<LONG>(MulDiv(length, static_cast<int>(dpi), logical_dpi));
    };
    return {scale(logical.cx), scale(logical.cy)};
}

SIZE outer_size(SIZE inner, DWORD style, DWORD extended_style, UINT dpi) {
    RECT frame{0, 0, inner.cx, inner.cy};
    // The frame grows outwards from the origin, so left and top can turn negative; FALSE means no
    // menu.
    AdjustWindowRectExForDpi(&frame, style, FALSE, extended_style, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

RECT centred_placement(SIZE inner, DWORD style, DWORD extended_style, UINT dpi, const RECT& area) {
    SIZE outer = outer_size(physical_size(inner, dpi), style, extended_style, dpi);
    // In a 1920 wide area, an outer width of 2000 gives -40, raised to 0.
    LONG left = area.left + std::max<LONG>(0, (area.right - area.left - outer.cx) / 2);
    LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - outer.cy) / 2);
    return {left, top, left + outer.cx, top + outer.cy};
}

} // namespace quillory::platform::win32
