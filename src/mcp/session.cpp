/*
 * Turns a decoded POST body into its JSON-RPC answer. The request's era is settled first:
 * stateless requests leave for their own handler, and the rest pass the version and batch checks
 * before each message is dispatched by method name. A tool call goes on to the page through Mcp
 * and blocks the calling thread until a reply comes back. Nothing is remembered between messages,
 * so tools can be listed or called without an earlier initialize.
 */
#include "mcp/session.h"

#include "base/base64.h"
#include "config/product.h"
#include "config/settings.h"
#include "mcp/icon.h"
#include "mcp/json_rpc.h"
#include "mcp/protocol_versions.h"
#include "mcp/stateless_session.h"

#include <algorithm>

namespace quillory::mcp {

namespace {

nlohmann::json initialize_result(const nlohmann::json& params) {
    return {{"capabilities", {{"tools", {{"listChanged", true}}}}},
            {"instructions", instructions},
            {"protocolVersion", negotiate_version(params)},
            {"serverInfo", server_info()}};
}

// An unknown tool is a JSON-RPC error, while a failure the page reports is still a success whose
// result has isError true.
nlohmann::json call_tool_or_error(Mcp& mcp, const nlohmann::json& id, const nlohmann::json& params) {
    std::string name = tool_name(params);
    std::optional<nlohmann::json> result = call_tool(mcp, name, params);
    if (!result)
        return rpc_error(id, invalid_params_code, "Unknown tool: " + name);
    return rpc_success(id, std::move(*result));
}

} // namespace

std::string negotiate_version(const nlohmann::json& params) {
    const nlohmann::json& asked = member(params, "protocolVersion");
    // Only handshake versions can match: "2025-06-18" is echoed, but "2026-07-28", a missing
    // version or a number gets "2025-11-25".
    for (std::string_view version : handshake_versions) {
        if (asked.is_string() && asked.get_ref<const std::string&>() == version)
            return std::string(version);
    }
    return std::string(handshake_versions.front());
}

nlohmann::json icon_list() {
    // Encoded once, on the first call; callers get their own copy.
    static const nlohmann::json list =
        nlohmann::json::array({{{"mimeType", "image/png"},
                                {"sizes", {"64x64"}},
                                {"src", "data:image/png;base64," + base::base64_encode(icon_png())}}});
    return list;
}

nlohmann::json server_info() {
    return {{"icons", icon_list()},
            {"name", "quillory"},
            {"title", "Quillory"},
            {"version", config::version},
            {"websiteUrl", config::frontend_origin}};
}

std::vector<nlohmann::json> with_icons(const nlohmann::json& tools) {
    std::vector<nlohmann::json> extended;
    for (const nlohmann::json& tool : tools) {
        extended.push_back(tool);
        // Only objects can take a keyed member; other elements are copied unchanged, so order and
        // count hold. Icons the page supplied are overwritten.
        if (tool.is_object())
            extended.back()["icons"] = icon_list();
    }
    return extended;
}

std::string tool_name(const nlohmann::json& params) {
    const nlohmann::json& name = member(params, "name");
    return name.is_string() ? name.get<std::string>() : std::string();
}

std::optional<nlohmann::json> call_tool(Mcp& mcp, const std::string& name, const nlohmann::json& params) {
    // The name is empty when params has none or it is not a string.
    if (name.empty() || !mcp.has_tool(name))
        return std::nullopt;
    // Absent arguments reach the page as JSON null, not as an empty object.
    ToolReply reply = mcp.call_page(name, member(params, "arguments"));
    return nlohmann::json{{"content", {{{"text", reply.text}, {"type", "text"}}}},
                          {"isError", reply.is_error}};
}

std::optional<nlohmann::json> handle_message(Mcp& mcp, const nlohmann::json& message) {
    // A missing id and an explicit null look the same from here on.
    const nlohmann::json& id = member(message, "id");
    const nlohmann::json& method = member(message, "method");
    bool well_formed = method.is_string() && member(message, "jsonrpc") == "2.0";
    if (!well_formed) {
        // A body such as 5 or {} ends here, answered with a null id. With an id,
        // {"id":7,"method":5} gets an error under 7, while {"id":7,"result":{}} gets no answer.
        if (id.is_null())
            return rpc_error(nullptr, invalid_request_code, "Invalid request");
        if (message.contains("method"))
            return rpc_error(id, invalid_request_code, "Invalid request");
        return std::nullopt; // a response from the client
    }
    if (id.is_null())
        return std::nullopt; // a notification: nothing runs
    // Cannot throw, because the check above proved that method is a string.
    const std::string& name = method.get_ref<const std::string&>();
    const nlohmann::json& params = member(message, "params");
    if (name == "ping")
        return rpc_success(id, nlohmann::json::object());
    if (name == "initialize")
        return rpc_success(id, initialize_result(params));
    if (name == "tools/list")
        return rpc_success(id, {{"tools", mcp.tools()}});
    if (name == "tools/call")
        return call_tool_or_error(mcp, id, params);
    return rpc_error(id, method_not_found_code, "Method not found: " + name);
}

McpAnswer handle_request(Mcp& mcp, const nlohmann::json& body, const McpHeaders& headers) {
    if (is_stateless_request(body, headers))
        return handle_stateless(mcp, body, headers);
    // The 2025 era. Its clients send MCP-Protocol-Version after the handshake, with the version agreed.
    const std::string& version = headers.protocol_version;
    // An absent header passes, since a client sending initialize has no agreed version yet.
    if (!version.empty() && !is_spoken_version(version))
        return {"400 Bad Request",
                unsupported_version_error(body.is_array() ? nlohmann::json() : member(body, "id"), version)};
    // Batches belong to the 2025 era alone.
    if (body.is_array() &&
        (version == stateless_version || std::ranges::any_of(body, [](const nlohmann::json& element) {
             // One such element refuses the whole batch, before any of its messages can run a
             // tool.
             return claims_stateless_era(element);
         })))
        return {"400 Bad Request", rpc_error(nullptr, invalid_request_code, "Invalid request")};
    return answer_messages(body,
                           [&mcp](const nlohmann::json& message) { return handle_message(mcp, message); });
}

} // namespace quillory::mcp
