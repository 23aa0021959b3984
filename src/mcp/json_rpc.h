#pragma once

// The JSON-RPC 2.0 answer shapes; ids are echoed unchanged, whatever their JSON type.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

namespace quillory::mcp {

inline constexpr std::int64_t parse_error_code = -32700;
inline constexpr std::int64_t invalid_request_code = -32600;
inline constexpr std::int64_t method_not_found_code = -32601;
inline constexpr std::int64_t invalid_params_code = -32602;
inline constexpr std::int64_t header_mismatch_code = -32020;
inline constexpr std::int64_t unsupported_version_code = -32022;

// The member of an object; JSON null when value is not an object or has no such member.
const nlohmann::json& member(const nlohmann::json& value, std::string_view key);

nlohmann::json rpc_success(const nlohmann::json& id, nlohmann::json result);
nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message);
// The same with the error's "data" member.
nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message,
                         nlohmann::json data);

} // namespace quillory::mcp
