#pragma once

// The commands the page may call: their names, where their bodies run and the arguments they take, in
// decoding order. This table is the contract with the hosted page.

#include <cstddef>
#include <span>
#include <string_view>

namespace quillory::config {

enum class Runs { MainThread, Task };

enum class ArgType {
    Text,
    Boolean,
    Unsigned64,
    Unsigned16,
    JsonArray,
    TextList,
    OptionalText, // a missing key or null means absent
};

struct ArgSpec {
    std::string_view key;
    ArgType type;
};

struct CommandSpec {
    std::string_view name;
    Runs runs;
    std::span<const ArgSpec> args;
};

// The fifteen commands, in name order.
std::span<const CommandSpec> commands();

// The command of that name, or null.
const CommandSpec* find_command(std::string_view name);

// The most file bytes one clip_read answers; a shorter answer is the last chunk.
inline constexpr std::size_t clip_read_chunk_size = 3145728; // 3 MiB

// The window shell's two operations the page may use for its own title-bar areas.
inline constexpr std::string_view start_dragging = "plugin:window|start_dragging";
inline constexpr std::string_view toggle_maximize = "plugin:window|toggle_maximize";

} // namespace quillory::config
