/*
 * Connects to the test over a loopback socket and carries newline-ended JSON both ways. A detached
 * thread reads and splits the incoming bytes and posts each command to the loop, while events are
 * written by whichever thread sends them. Both directions share one socket that is never freed.
 */
#include "control_channel.h"

#include "loop.h"

#include "base/json_writer.h"
#include "base/socket.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace stand_in {

using quillory::base::Socket;

namespace {

// Held over a whole line, so events from two threads can't mix.
std::mutex send_lock;
Socket* channel = nullptr; // made once, kept for the life of the process

void read_commands(std::function<void(const nlohmann::json&)> run_command) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        auto received = channel->receive(buffer);
        if (!received || received.value() == 0)
            return;
        pending.append(buffer, received.value());
        // One receive may hold several commands or part of one. After {"do":"state"} with its
        // newline and then {"do, the first is posted and {"do stays in pending until the rest
        // arrives.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            auto command = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            if (command.is_discarded() || !command.is_object()) {
                std::fprintf(stderr, "stand-in runtime: a command that is not a JSON object\n");
                continue;
            }
            // Captured by copy, since this loop may be on another command when the posted one
            // runs.
            post([run_command, command] { run_command(command); });
        }
    }
}

} // namespace

void connect_control_channel(std::function<void(const nlohmann::json& command)> run_command) {
    const char* port = std::getenv("QUILLORY_STAND_IN_PORT");
    if (channel != nullptr || port == nullptr)
        return;
    auto connected = Socket::connect_to_loopback(static_cast<std::uint16_t>(std::atoi(port)));
    if (!connected) {
        std::fprintf(stderr, "stand-in runtime: no control channel on port %s: %s\n", port,
                     connected.error().text.c_str());
        return;
    }
    // Set before the thread starts, because read_commands uses it at once.
    channel = new Socket(std::move(connected.value()));
    std::thread(read_commands, std::move(run_command)).detach();
}

void send_event(const nlohmann::json& event) {
    std::lock_guard lock(send_lock);
    if (channel != nullptr)
        (void)channel->send_all(quillory::base::write_json(event) + "\n");
}

} // namespace stand_in
