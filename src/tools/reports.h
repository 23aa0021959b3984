#pragma once

// The three JSON values the page gets from the tool kit: the answer of tool_do, and the progress and
// end reports raised through window.quilloryTool.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::tools {

// The free disk room the kit needs, in bytes.
inline constexpr std::uint64_t kit_room = 432138817;

nlohmann::json status_object(bool busy, bool have, std::uint64_t pack_size);

nlohmann::json progress_report(std::uint64_t got, std::uint64_t pack_size);

// error: nothing when the kit was installed, "" after a stop, else the text for the user.
nlohmann::json end_report(const std::optional<std::string>& error, bool have);

} // namespace quillory::tools
