#pragma once

// The test's hold on the stand-in runtime: one loopback TCP connection to the port the test names in
// QUILLORY_STAND_IN_PORT, carrying JSON objects one a line. The runtime sends events ("event": what
// happened); the test sends commands ("do": what to do), which run on the window's thread in the order
// sent. Without the variable the runtime runs on its own and tells no one.

#include <nlohmann/json.hpp>

#include <functional>

namespace stand_in {

// On the window's thread, once. Each command is handed to run_command there.
void connect_control_channel(std::function<void(const nlohmann::json& command)> run_command);
// Any thread.
void send_event(const nlohmann::json& event);

} // namespace stand_in
