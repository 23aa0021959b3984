/*
 * Answers a JSON-RPC message of the stateless era entirely from that message and its HTTP headers.
 * is_stateless_request decides whether a message belongs here and must have said yes before
 * handle_stateless runs. That function checks the _meta envelope, then the headers against the
 * body, then the version, and only then picks a method; each step relies on what the one before it
 * proved. Nothing is kept between calls, and the tools come from the Mcp object on each request.
 */
#include "mcp/stateless_session.h"

#include "mcp/header_value.h"
#include "mcp/json_rpc.h"
#include "mcp/protocol_versions.h"
#include "mcp/session.h"

#include <optional>
#include <string>

namespace quillory::mcp {

namespace {

// The page may replace its tools at any time and this era has no change notifications, so a list is
// stale at once.
constexpr int ttl_ms = 0;

McpAnswer bad_request(const nlohmann::json& id, std::int64_t code, std::string_view message) {
    return {"400 Bad Request", rpc_error(id, code, message)};
}

// The result must be a JSON object or null, because subscripting any other kind with a key throws.
// A resultType already in it is overwritten.
McpAnswer success(const nlohmann::json& id, nlohmann::json result) {
    result["resultType"] = "complete";
    return {"200 OK", rpc_success(id, std::move(result))};
}

// What the request's _meta lacks, if anything.
std::optional<std::string> envelope_problem(const nlohmann::json& meta) {
    // The order matters to the caller: after an empty answer, meta is an object and its version is
    // a string, which handle_stateless then takes by reference without checking again.
    if (!meta.is_object())
        return "the request has no _meta";
    if (!member(meta, protocol_version_key).is_string())
        return "_meta has no " + std::string(protocol_version_key);
    if (!member(meta, client_capabilities_key).is_object())
        return "_meta has no " + std::string(client_capabilities_key);
    return std::nullopt;
}

// For example, "Mcp-Method", "tools/list" and "tools/call" give "Header mismatch: Mcp-Method names
// tools/list, the body tools/call". An empty sent value counts as a missing header, and body is
// then left out.
std::string mismatch(std::string_view header, std::string_view sent, std::string_view body) {
    if (sent.empty())
        return "Header mismatch: " + std::string(header) + " is missing";
    return "Header mismatch: " + std::string(header) + " names " + std::string(sent) + ", the body " +
           std::string(body);
}

// Where the headers disagree with the body, the message saying so.
std::optional<std::string> header_problem(const McpHeaders& headers, const std::string& version,
                                          const std::string& method, const nlohmann::json& params) {
    if (headers.protocol_version != version)
        return mismatch("MCP-Protocol-Version", headers.protocol_version, version);
    if (headers.method != method)
        return mismatch("Mcp-Method", headers.method, method);
    if (method != "tools/call")
        return std::nullopt;
    // Only a tool call has a name to mirror. Without the header, the call is turned down only if
    // the body does name a tool; a body whose name is no string passes here and is left to
    // call_tool_or_error.
    const nlohmann::json& name = member(params, "name");
    if (headers.name.empty())
        return name.is_string() ? std::optional(mismatch("Mcp-Name", "", "")) : std::nullopt;
    std::optional<std::string> named = decode_header_value(headers.name);
    if (!named)
        return "Header mismatch: Mcp-Name is not valid Base64";
    // The decoded name is compared, but the message quotes the header as it was sent.
    if (name.is_string() && *named != name.get_ref<const std::string&>())
        return mismatch("Mcp-Name", headers.name, name.get_ref<const std::string&>());
    return std::nullopt;
}

nlohmann::json discover_result() {
    nlohmann::json versions = nlohmann::json::array();
    for (std::string_view version : spoken_versions)
        versions.push_back(version);
    // Tools only, and no listChanged: this era delivers list changes on a subscription stream, which
    // the bridge does not offer.
    return {{"_meta", {{server_info_key, server_info()}}},
            {"cacheScope", "public"},
            {"capabilities", {{"tools", nlohmann::json::object()}}},
            {"instructions", instructions},
            {"supportedVersions", std::move(versions)},
            {"ttlMs", ttl_ms}};
}

// An unknown tool is still a 200 with an error in the body, unlike an unknown method, which
// handle_stateless answers with 404.
McpAnswer call_tool_or_error(Mcp& mcp, const nlohmann::json& id, const nlohmann::json& params) {
    std::string name = tool_name(params);
    std::optional<nlohmann::json> result = call_tool(mcp, name, params);
    if (!result)
        return {"200 OK", rpc_error(id, invalid_params_code, "Unknown tool: " + name)};
    return success(id, std::move(*result));
}

} // namespace

// The version's type is not looked at, so a message whose version is the number 1 is claimed here
// and then told by envelope_problem that _meta has no version.
bool claims_stateless_era(const nlohmann::json& message) {
    const nlohmann::json& meta = member(member(message, "params"), "_meta");
    return meta.is_object() && meta.contains(protocol_version_key);
}

bool is_stateless_request(const nlohmann::json& body, const McpHeaders& headers) {
    // handle_stateless takes the method as a string reference without a check, so a message
    // without a string method must not get past this line.
    bool well_formed = member(body, "method").is_string() && member(body, "jsonrpc") == "2.0";
    return well_formed && (claims_stateless_era(body) || headers.protocol_version == stateless_version);
}

nlohmann::json unsupported_version_error(const nlohmann::json& id, std::string_view version) {
    nlohmann::json supported = nlohmann::json::array();
    for (std::string_view spoken : spoken_versions)
        supported.push_back(spoken);
    return rpc_error(id, unsupported_version_code, "Unsupported protocol version: " + std::string(version),
                     {{"requested", version}, {"supported", std::move(supported)}});
}

McpAnswer handle_stateless(Mcp& mcp, const nlohmann::json& message, const McpHeaders& headers) {
    const nlohmann::json& id = member(message, "id");
    // This comes before all the checks, so a notification with a bad envelope or mismatched
    // headers gets 202 as well. An id that is explicitly null is treated the same way.
    if (id.is_null())
        return {"202 Accepted"}; // a notification: nothing runs
    const std::string& method = member(message, "method").get_ref<const std::string&>();
    const nlohmann::json& params = member(message, "params");
    const nlohmann::json& meta = member(params, "_meta");
    if (std::optional<std::string> problem = envelope_problem(meta))
        return bad_request(id, invalid_params_code, "Invalid params: " + *problem);
    const std::string& version = member(meta, protocol_version_key).get_ref<const std::string&>();
    if (std::optional<std::string> problem = header_problem(headers, version, method, params))
        return bad_request(id, header_mismatch_code, *problem);
    // Headers were compared first, so a foreign version gets this answer, with the list of
    // supported ones, only when header and body agree on it; otherwise the mismatch is reported.
    if (version != stateless_version)
        return {"400 Bad Request", unsupported_version_error(id, version)};
    if (method == "server/discover")
        return success(id, discover_result());
    if (method == "tools/list")
        return success(id, {{"cacheScope", "private"}, {"tools", mcp.tools()}, {"ttlMs", ttl_ms}});
    if (method == "tools/call")
        return call_tool_or_error(mcp, id, params);
    return {"404 Not Found", rpc_error(id, method_not_found_code, "Method not found: " + method)};
}

} // namespace quillory::mcp
