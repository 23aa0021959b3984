#pragma once

// The program icon: a 64 x 64 RGBA PNG drawn at build time by icon/draw_icon.cpp.

#include <string_view>

namespace quillory::mcp {

std::string_view icon_png();

} // namespace quillory::mcp
