// The threads of the HTTP server: the accept loop and one thread per connection.

#include "base/peer_user.h"
#include "base/socket_stream.h"
#include "mcp/http_exchange.h"
#include "mcp/mcp.h"
#include "mcp/session.h"

#include <thread>

namespace quillory::mcp {

void Mcp::accept_loop(Listener listener, std::shared_ptr<std::atomic<bool>> stop_flag) {
    for (;;) {
        auto accepted = listener.socket.accept();
        if (stop_flag->load())
            return; // the listener closes with this frame, and an accepted connection with it
        if (!accepted) {
            // The client stays in the backlog and is served once the failure has passed.
            std::this_thread::sleep_for(base::accept_failure_pause);
            continue;
        }
        if (!*accepted)
            continue;
        if (m_active_connections.fetch_add(1) >= m_options.limits.max_connections) {
            m_active_connections.fetch_sub(1);
            continue; // closed unanswered
        }
        admit(std::move(**accepted), listener.port);
    }
}

void Mcp::admit(base::Socket connection, std::uint16_t port) {
    auto started = m_threads.start([this, connection = std::move(connection), port]() mutable {
        serve_connection(std::move(connection), port);
    });
    // Never served, so never counted: the socket closed with the dropped work.
    if (!started)
        m_active_connections.fetch_sub(1);
}

void Mcp::serve_connection(base::Socket connection, std::uint16_t port) {
    bool admitted;
    {
        std::lock_guard lock(m_mutex);
        admitted = !m_closing;
        if (admitted)
            m_open_connections.insert(&connection);
    }
    const ServerLimits& limits = m_options.limits;
    if (admitted && connection.set_timeouts(limits.receive_timeout, limits.send_timeout)) {
        // The response goes out in three writes; without this the later ones wait for the client's ack.
        (void)connection.set_no_delay();
        base::SocketStream stream(connection);
        // The loopback address is every account's: a program of another one gets no tool call through.
        bool answered = !m_options.admits_peer(connection)
                            ? refuse_request(stream, limits)
                            : serve_request(stream, limits, port,
                                            [this](const nlohmann::json& body, const McpHeaders& headers) {
                                                return handle_request(*this, body, headers);
                                            });
        if (answered)
            connection.drain_before_close(limits.max_body + limits.head_budget, limits.drain_timeout);
    }
    {
        std::lock_guard lock(m_mutex);
        m_open_connections.erase(&connection);
    }
    connection.close();
    m_active_connections.fetch_sub(1);
}

} // namespace quillory::mcp
