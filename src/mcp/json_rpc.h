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

nlohmann::json rpc_success(const nlohmann::json& id, nlohmann::json result);
nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message);

} // namespace quillory::mcp
