/*
 * Looks up object members without throwing and builds the success and error envelopes of JSON-RPC.
 */
#include "mcp/json_rpc.h"

namespace quillory::mcp {

const nlohmann::json& member(const nlohmann::json& value, std::string_view key) {
    // Shared null that outlives the call, so a reference can be returned even for a miss; on a hit
    // the reference points into value, which must outlive it.
    static const nlohmann::json missing;
    if (!value.is_object())
        return missing;
    auto found = value.find(key);
    return found == value.end() ? missing : *found;
}

nlohmann::json rpc_success(const nlohmann::json& id, nlohmann::json result) {
    return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message) {
    return {{"error", {{"code", code}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

nlohmann::json rpc_error(const nlohmann::json& id, std::int64_t code, std::string_view message,
                         nlohmann::json data) {
    nlohmann::json error = rpc_error(id, code, message);
    error["error"]["data"] = std::move(data);
    return error;
}

} // namespace quillory::mcp
