/*
 * Gives the program's names, version and identifier as compile-time text; inline lets several
 * sources include these constants and share one definition of each.
 */
#pragma once

// Product facts compiled into the program.

#include <string_view>

namespace quillory_lib::config {

inline constexpr std::string_view product_name = "Quillory";
inline constexpr std::string_view version = "0.7.0";
inline constexpr std::string_view identifier = "dev.quillory.desktop";
inline constexpr std::string_view package_description = "Quillory desktop app";
inline constexpr std::string_view package_name = "quillory";
inline constexpr std::string_view library_name = "quillory_lib";

} // namespace quillory_lib::config
