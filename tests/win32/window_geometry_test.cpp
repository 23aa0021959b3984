// The main window's sizes at each monitor scale, from logical pixels to the physical ones a per-monitor
// DPI aware window is given in.

#include "platform/win32/window_geometry.h"

#include <gtest/gtest.h>

using namespace quillory::platform;
using namespace quillory::platform::win32;

TEST(WindowGeometry, ScalesLogicalPixelsToTheMonitorsDpi) {
    struct Case {
        UINT dpi;
        SIZE minimum; // of 960 by 620
        SIZE initial; // of 1440 by 900
    };
    const Case cases[] = {
        {96, {960, 620}, {1440, 900}},
        {120, {1200, 775}, {1800, 1125}},
        {144, {1440, 930}, {2160, 1350}},
        {168, {1680, 1085}, {2520, 1575}},
        {192, {1920, 1240}, {2880, 1800}},
        // 125 % of 620 is 775; 110 % rounds 682 to the nearest pixel.
        {106, {1060, 685}, {1590, 994}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        SIZE minimum = physical_size(minimum_inner_size, c.dpi);
        EXPECT_EQ(minimum.cx, c.minimum.cx);
        EXPECT_EQ(minimum.cy, c.minimum.cy);
        SIZE initial = physical_size(initial_inner_size, c.dpi);
        EXPECT_EQ(initial.cx, c.initial.cx);
        EXPECT_EQ(initial.cy, c.initial.cy);
    }
}

TEST(WindowGeometry, TheFrameComesOnTopOfTheInnerSize) {
    for (UINT dpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        SIZE inner = physical_size(minimum_inner_size, dpi);
        SIZE outer = outer_size(inner, WS_OVERLAPPEDWINDOW, 0, dpi);
        // A title bar and a frame on each side, which grow with the scale too.
        EXPECT_GT(outer.cx, inner.cx);
        EXPECT_GT(outer.cy - inner.cy, outer.cx - inner.cx);
        EXPECT_GE(outer.cy - inner.cy, GetSystemMetricsForDpi(SM_CYCAPTION, dpi));
    }
}

TEST(WindowGeometry, CentresTheWindowInTheWorkArea) {
    const DWORD style = WS_OVERLAPPEDWINDOW;
    SIZE outer = outer_size(physical_size(initial_inner_size, 96), style, 0, 96);
    // A work area that does not start at the screen's corner (a task bar on the left and top).
    RECT area{60, 40, 60 + 1920, 40 + 1040};
    RECT place = centred_placement(initial_inner_size, style, 0, 96, area);
    EXPECT_EQ(place.right - place.left, outer.cx);
    EXPECT_EQ(place.bottom - place.top, outer.cy);
    EXPECT_EQ(place.left - area.left, area.right - place.right);
    EXPECT_LE(std::abs((place.top - area.top) - (area.bottom - place.bottom)), 1);

    // Larger than the area: the title bar stays on screen at the area's top left.
    RECT small{0, 0, 1280, 720};
    RECT squeezed = centred_placement(initial_inner_size, style, 0, 96, small);
    EXPECT_EQ(squeezed.left, 0);
    EXPECT_EQ(squeezed.top, 0);
}
