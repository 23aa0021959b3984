#pragma once

// The stateless revision on POST "/mcp": no handshake and no session; every request carries its
// protocol version, the client's capabilities and identity in params._meta, and the MCP-Protocol-Version,
// Mcp-Method and (for a tool call) Mcp-Name headers mirror the body.

#include "mcp/http_exchange.h"
#include "mcp/mcp.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace quillory::mcp {

inline constexpr std::string_view protocol_version_key = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view client_capabilities_key = "io.modelcontextprotocol/clientCapabilities";
inline constexpr std::string_view server_info_key = "io.modelcontextprotocol/serverInfo";

// Whether a message's params._meta names a protocol version, whatever its value.
bool claims_stateless_era(const nlohmann::json& message);

// A single well-formed request or notification that claims the stateless revision, in its _meta or in
// its MCP-Protocol-Version header.
bool is_stateless_request(const nlohmann::json& body, const McpHeaders& headers);

// Connection threads: the answer to such a request.
McpAnswer handle_stateless(Mcp& mcp, const nlohmann::json& message, const McpHeaders& headers);

// Error -32022 with {"requested":version,"supported":[every version spoken]}.
nlohmann::json unsupported_version_error(const nlohmann::json& id, std::string_view version);

} // namespace quillory::mcp
