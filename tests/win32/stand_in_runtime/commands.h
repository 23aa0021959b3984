#pragma once

// The test's commands, run on the window's thread. Each is answered with {"event": "done", "do": its
// name, "id": the command's id if it gave one} and what it did.

#include <nlohmann/json.hpp>

namespace stand_in {

void run_command(const nlohmann::json& command);

} // namespace stand_in
