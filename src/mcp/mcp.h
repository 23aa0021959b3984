#pragma once

// The managed state of the assistant bridge: the tool list the page gave, the tool calls waiting for
// the page, and the loopback HTTP server with its accept thread and connection threads.
//
// start, stop and reply run on the main thread (commands); the session's calls run on connection
// threads. One lock guards the members below it; it is never held while waiting for the page.

#include "base/peer_user.h"
#include "base/result.h"
#include "base/thread_group.h"
#include "mcp/listener.h"
#include "mcp/server_limits.h"
#include "platform/platform.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quillory::mcp {

struct McpOptions {
    ServerLimits limits;
    // How long a tool call waits for the page's reply.
    std::chrono::milliseconds reply_wait = std::chrono::seconds(60);
    // Who may connect: programs of the user who runs this one. A test host under Wine widens it for its
    // Linux clients, whose sockets Wine cannot name an owner for.
    std::function<bool(const base::Socket&)> admits_peer = base::peer_is_current_user;
};

struct ToolReply {
    std::string text;
    bool is_error = false;
};

inline constexpr std::string_view window_closed_text = "error: The Quillory window is closed";
inline constexpr std::string_view no_answer_text = "error: Quillory did not answer within 60 seconds";

class Mcp {
  public:
    Mcp(platform::Platform& platform, McpOptions options = {});
    ~Mcp();
    Mcp(const Mcp&) = delete;
    Mcp& operator=(const Mcp&) = delete;

    // Main thread. Replaces the tool list, then starts the server unless one runs; answers the port
    // the server runs on.
    base::Result<std::uint16_t> start(std::vector<nlohmann::json> tools, std::uint16_t port);
    // Main thread. Stops the server if one runs; connections being served run to their end.
    void stop();
    // Main thread. Wakes the call waiting under that id; ignored when none is.
    void reply(std::uint64_t call_id, ToolReply reply);

    // Any thread.
    std::vector<nlohmann::json> tools() const;
    bool has_tool(std::string_view name) const;
    // Connection threads. Passes the call to the page and waits for its reply.
    ToolReply call_page(const std::string& name, const nlohmann::json& arguments);

    std::size_t active_connections() const { return m_active_connections.load(); }
    // Any thread. Calls still waiting for the page's reply.
    std::size_t pending_calls() const;

  private:
    void accept_loop(Listener listener, std::shared_ptr<std::atomic<bool>> stop_flag);
    void admit(base::Socket connection, std::uint16_t port);
    void serve_connection(base::Socket connection, std::uint16_t port);

    platform::Platform& m_platform;
    const McpOptions m_options;
    std::atomic<std::size_t> m_active_connections{0};

    mutable std::mutex m_mutex;
    std::vector<nlohmann::json> m_tools;
    std::map<std::uint64_t, std::promise<ToolReply>> m_pending;
    std::uint64_t m_next_call_id = 0;
    std::uint16_t m_port = 0;
    std::shared_ptr<std::atomic<bool>> m_stop_flag;
    // Sockets being served, so that the end of the program does not wait for slow clients.
    std::set<const base::Socket*> m_open_connections;
    bool m_closing = false;

    // Last, so that the threads, which use everything above, are joined first.
    base::ThreadGroup m_threads;
};

} // namespace quillory::mcp
