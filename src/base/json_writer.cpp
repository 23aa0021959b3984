#include "base/json_writer.h"

namespace quillory::base {

std::string write_json(const nlohmann::json& value) {
    // nlohmann::json keeps object members in a std::map, whose order is the byte order of the names,
    // and escapes exactly quote, backslash, the five named controls and other controls as \u00xx.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace quillory::base
