#pragma once

// The MCP session: the meaning of each JSON-RPC message received on POST "/mcp". There is no session
// state; every message stands alone. Tool calls go to the page and wait for its reply.

#include "mcp/mcp.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillory::mcp {

inline constexpr std::string_view instructions =
    "Controls the open Quillory window, a creative suite with an artboard file (design) whose layers can be "
    "vector, photo, 3D, video or motion, each with its own bench: design, photo, three, video and motion. "
    "Call "
    "get_state on a bench before changing it. Changes appear live in the app and each bench has its own "
    "undo.";

// Connection threads. Nothing for a notification or a client's response; otherwise the answer.
std::optional<nlohmann::json> handle_message(Mcp& mcp, const nlohmann::json& message);

// The offered version the client asked for, or the newest one.
std::string negotiate_version(const nlohmann::json& params);

// [{"mimeType":"image/png","sizes":["64x64"],"src":data URL of the icon}]
nlohmann::json icon_list();

// The page's tool definitions, each object given the program's icon list.
std::vector<nlohmann::json> with_icons(const nlohmann::json& tools);

} // namespace quillory::mcp
