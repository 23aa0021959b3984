#pragma once

// The bounds of the assistant bridge's HTTP server. Production uses the defaults; tests lower the
// time-outs and the connection cap to reach the edges quickly.

#include <chrono>
#include <cstddef>

namespace quillory::mcp {

struct ServerLimits {
    // One thread each; a cap keeps a flood of local clients from exhausting threads.
    std::size_t max_connections = 32;
    // A client that stalls mid-request frees its thread after this long.
    std::chrono::milliseconds receive_timeout = std::chrono::seconds(20);
    std::chrono::milliseconds send_timeout = std::chrono::seconds(20);
    // Size of each read from the socket.
    std::size_t read_buffer = 8192;
    // Request line and header lines together; past this, reading behaves as end of input.
    std::size_t head_budget = 65536;
    // One chunk-size line of a chunked body; a longer line is cut here.
    std::size_t chunk_line_budget = 1024;
    // Largest request body; exactly this much is accepted.
    std::size_t max_body = 4 * 1024 * 1024;
    // After a response, how long unread request bytes are drained so the client sees the response
    // instead of a reset.
    std::chrono::milliseconds drain_timeout = std::chrono::seconds(1);
};

} // namespace quillory::mcp
