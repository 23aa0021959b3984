/*
 * Builds answers as JSON objects that carry either result or error, never both, and keep a null id
 * as a member.
 */
#include "mcp/json_rpc.h"

namespace quillory::mcp {

nlohmann::json rpc_success(const nlohmann::json& id, nlohmann::json result) {
    return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message) {
    return {{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

} // namespace quillory::mcp
