#pragma once

// The MCP session: the meaning of each JSON-RPC message received on POST "/mcp". There is no session
// state; every message stands alone. Tool calls go to the page and wait for its reply. Two eras share
// the endpoint, decided per request: the 2025 revisions, chosen by initialize, and the stateless
// revision, whose requests carry their version in params._meta.

#include "mcp/http_exchange.h"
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

// Connection threads. One POST body with its MCP headers, answered in the era it belongs to.
McpAnswer handle_request(Mcp& mcp, const nlohmann::json& body, const McpHeaders& headers);

// The 2025 era. Nothing for a notification or a client's response; otherwise the answer.
std::optional<nlohmann::json> handle_message(Mcp& mcp, const nlohmann::json& message);

// The offered version the client asked for, or the newest one.
std::string negotiate_version(const nlohmann::json& params);

// {"icons":icon_list(),"name":"quillory","title":"Quillory","version":...,"websiteUrl":origin}
nlohmann::json server_info();

// params' member "name" when it is a string, otherwise the empty text.
std::string tool_name(const nlohmann::json& params);

// Passes the named tool's call to the page and gives {"content":[{"text":...,"type":"text"}],
// "isError":flag} from its reply; nothing, and no call, when no tool has that name.
std::optional<nlohmann::json> call_tool(Mcp& mcp, const std::string& name, const nlohmann::json& params);

// [{"mimeType":"image/png","sizes":["64x64"],"src":data URL of the icon}]
nlohmann::json icon_list();

// The page's tool definitions, each object given the program's icon list.
std::vector<nlohmann::json> with_icons(const nlohmann::json& tools);

} // namespace quillory::mcp
