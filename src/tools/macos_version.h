#pragma once

// Clipping's tools are built for macOS 15 and newer. sw_vers tells the version; where it is missing
// or says something unexpected (any system but macOS), nothing is refused.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillory::tools {

inline constexpr unsigned long long lowest_macos_major = 15;

// The standard output of `sw_vers -productVersion`, empty when it cannot be started.
std::string read_product_version(const std::filesystem::path& sw_vers);

// True only when the output reads as a major version below the lowest one.
bool macos_too_old(std::string_view product_version);

} // namespace quillory::tools
