/*
 * Answers one JSON-RPC message at a time: malformed messages, notifications and client responses
 * are sorted out first, then requests are dispatched by method name. Fields are read through a
 * lookup that gives null for whatever is absent, so one null test covers missing and null alike. A
 * tool call blocks its connection thread while the page works; the other methods need nothing from
 * the page.
 */
#include "mcp/session.h"

#include "base/base64.h"
#include "config/product.h"
#include "config/settings.h"
#include "mcp/icon.h"
#include "mcp/json_rpc.h"

#include <array>

namespace quillory::mcp {

namespace {

// Newest first, because negotiate_version falls back to the front entry.
constexpr std::array<std::string_view, 4> supported_versions = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                                "2024-11-05"};

// The result refers into value or to one shared null, so value must outlive it.
const nlohmann::json& member(const nlohmann::json& value, std::string_view key) {
    static const nlohmann::json missing;
    if (!value.is_object())
        return missing;
    auto found = value.find(key);
    return found == value.end() ? missing : *found;
}

nlohmann::json initialize_result(const nlohmann::json& params) {
    return {{"capabilities", {{"tools", {{"listChanged", true}}}}},
            {"instructions", instructions},
            {"protocolVersion", negotiate_version(params)},
            {"serverInfo",
             {{"icons", icon_list()},
              {"name", "quillory"},
              {"title", "Quillory"},
              {"version", config::version},
              {"websiteUrl", config::frontend_origin}}}};
}

nlohmann::json call_tool(Mcp& mcp, const nlohmann::json& id, const nlohmann::json& params) {
    const nlohmann::json& name_value = member(params, "name");
    std::string name = name_value.is_string() ? name_value.get<std::string>() : std::string();
    // A name that is not a string has become empty and is refused here too, so the page gets only
    // names that has_tool knows.
    if (name.empty() || !mcp.has_tool(name))
        return rpc_error(id, invalid_params_code, "Unknown tool: " + name);
    ToolReply reply = mcp.call_page(name, member(params, "arguments"));
    // A tool's own failure travels as isError inside a successful response; an RPC error is kept
    // for calls that never reached the page.
    return rpc_success(
        id, {{"content", {{{"text", reply.text}, {"type", "text"}}}}, {"isError", reply.is_error}});
}

} // namespace

std::string negotiate_version(const nlohmann::json& params) {
    const nlohmann::json& asked = member(params, "protocolVersion");
    for (std::string_view version : supported_versions) {
        // The type is tested first because get_ref throws on a value that is not a string.
        if (asked.is_string() && asked.get_ref<const std::string&>() == version)
            return std::string(version);
    }
    return std::string(supported_versions.front());
}

nlohmann::json icon_list() {
    // Encoded once, on the first call. Initialization of a local static is thread-safe, which
    // connection threads answering "initialize" depend on.
    static const nlohmann::json list =
        nlohmann::json::array({{{"mimeType", "image/png"},
                                {"sizes", {"64x64"}},
                                {"src", "data:image/png;base64," + base::base64_encode(icon_png())}}});
    return list;
}

std::vector<nlohmann::json> with_icons(const nlohmann::json& tools) {
    std::vector<nlohmann::json> extended;
    for (const nlohmann::json& tool : tools) {
        extended.push_back(tool);
        // Indexing a string, number or array by key would throw, so such entries pass unchanged.
        // An object's existing "icons" is replaced.
        if (tool.is_object())
            extended.back()["icons"] = icon_list();
    }
    return extended;
}

std::optional<nlohmann::json> handle_message(Mcp& mcp, const nlohmann::json& message) {
    const nlohmann::json& id = member(message, "id");
    const nlohmann::json& method = member(message, "method");
    bool well_formed = method.is_string() && member(message, "jsonrpc") == "2.0";
    if (!well_formed) {
        if (id.is_null())
            return rpc_error(nullptr, invalid_request_code, "Invalid request");
        // {"id":3,"method":5} gets an error under id 3, while {"id":3,"result":{}} has no method
        // and is dropped.
        if (message.contains("method"))
            return rpc_error(id, invalid_request_code, "Invalid request");
        return std::nullopt; // a response from the client
    }
    if (id.is_null())
        return std::nullopt; // a notification: nothing runs
    // well_formed has shown that method is a string, so get_ref cannot throw here.
    const std::string& name = method.get_ref<const std::string&>();
    const nlohmann::json& params = member(message, "params");
    if (name == "ping")
        return rpc_success(id, nlohmann::json::object());
    if (name == "initialize")
        return rpc_success(id, initialize_result(params));
    if (name == "tools/list")
        return rpc_success(id, {{"tools", mcp.tools()}});
    if (name == "tools/call")
        return call_tool(mcp, id, params);
    return rpc_error(id, method_not_found_code, "Method not found: " + name);
}

} // namespace quillory::mcp
