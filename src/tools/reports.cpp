/*
 * Builds the page's JSON objects, each with the fixed id "clip".
 */
#include "tools/reports.h"

namespace quillory::tools {

nlohmann::json status_object(bool busy, bool have, std::uint64_t pack_size) {
    return {{"busy", busy}, {"have", have}, {"id", "clip"}, {"room", kit_room}, {"size", pack_size}};
}

nlohmann::json progress_report(std::uint64_t got, std::uint64_t pack_size) {
    return {{"got", got}, {"id", "clip"}, {"size", pack_size}};
}

nlohmann::json end_report(const std::optional<std::string>& error, bool have) {
    // An absent error becomes null while an empty one stays "", which keeps an installed kit and a
    // stop apart.
    return {
        {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)}, {"have", have}, {"id", "clip"}};
}

} // namespace quillory::tools
