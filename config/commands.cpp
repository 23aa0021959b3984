/*
 * Holds the page's commands as a compile-time table and hands it out whole or one entry at a time.
 * Each entry refers through a span to an argument array declared above it, so nothing is copied
 * and the returned spans and pointers stay valid for the whole run.
 */
#include "config/commands.h"

#include <algorithm>
#include <array>

namespace quillory::config {

namespace {

using enum ArgType;

// The order inside each array matters, because arguments are decoded in that order.
constexpr ArgSpec clip_put[] = {{"job", Text}, {"data", Text}, {"first", Boolean}};
constexpr ArgSpec clip_read[] = {{"job", Text}, {"file", Text}, {"offset", Unsigned64}};
constexpr ArgSpec clip_reveal[] = {{"path", Text}};
constexpr ArgSpec clip_run[] = {{"run", Text}, {"args", TextList}, {"input", OptionalText}};
constexpr ArgSpec clip_stop[] = {{"run", Text}};
constexpr ArgSpec login_open[] = {{"url", Text}};
constexpr ArgSpec mcp_reply[] = {{"id", Unsigned64}, {"text", Text}, {"isError", Boolean}};
constexpr ArgSpec mcp_start[] = {{"tools", JsonArray}, {"port", Unsigned16}};
constexpr ArgSpec save_pick[] = {{"name", Text}};
constexpr ArgSpec save_write[] = {
    {"id", Text}, {"data", Text}, {"first", Boolean}, {"last", Boolean}, {"auto", Boolean}};
constexpr ArgSpec tool_do[] = {{"op", Text}};

// An empty span, so a loop over the arguments of such a command simply does nothing.
constexpr std::span<const ArgSpec> no_args;

// The array takes its size from the entries, so a new command needs no count changed here.
constexpr std::array table = {
    CommandSpec{"claude_add", Runs::MainThread, no_args},
    CommandSpec{"clip_pick", Runs::Task, no_args},
    CommandSpec{"clip_put", Runs::Task, clip_put},
    CommandSpec{"clip_read", Runs::Task, clip_read},
    CommandSpec{"clip_reveal", Runs::MainThread, clip_reveal},
    CommandSpec{"clip_run", Runs::Task, clip_run},
    CommandSpec{"clip_stop", Runs::MainThread, clip_stop},
    CommandSpec{"login_listen", Runs::MainThread, no_args},
    CommandSpec{"login_open", Runs::MainThread, login_open},
    CommandSpec{"mcp_reply", Runs::MainThread, mcp_reply},
    CommandSpec{"mcp_start", Runs::MainThread, mcp_start},
    CommandSpec{"mcp_stop", Runs::MainThread, no_args},
    CommandSpec{"save_pick", Runs::Task, save_pick},
    CommandSpec{"save_write", Runs::Task, save_write},
    CommandSpec{"tool_do", Runs::Task, tool_do},
};

} // namespace

std::span<const CommandSpec> commands() {
    return table;
}

// The match is exact, so "clip_read" finds its entry while "clip-read" gives null, which callers
// must check for.
const CommandSpec* find_command(std::string_view name) {
    auto found =
        std::find_if(table.begin(), table.end(), [&](const auto& command) { return command.name == name; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace quillory::config
