// The threads of the HTTP server: the accept loop and one thread per connection.

#include "mcp/http_exchange.h"
#include "mcp/mcp.h"
#include "mcp/session.h"
#include "mcp/socket_stream.h"

#include <sys/socket.h>

#include <system_error>
#include <thread>

namespace quillory_lib::mcp {

void Mcp::accept_loop(Listener listener, std::shared_ptr<std::atomic<bool>> stop_flag) {
    for (;;) {
        base::UniqueFd connection(accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (stop_flag->load())
            return; // the listener closes with this frame
        if (!connection.is_open())
            continue;
        if (m_active_connections.fetch_add(1) >= m_options.limits.max_connections) {
            m_active_connections.fetch_sub(1);
            continue; // closed unanswered
        }
        admit(std::move(connection), listener.port);
    }
}

void Mcp::admit(base::UniqueFd connection, std::uint16_t port) {
    m_threads->add();
    try {
        std::thread([this, connection = std::move(connection), port, threads = m_threads]() mutable {
            serve_connection(std::move(connection), port);
            threads->done();
        }).detach();
    } catch (const std::system_error&) {
        // Never served, so never counted: the socket closed with the failed thread's arguments.
        m_active_connections.fetch_sub(1);
        m_threads->done();
    }
}

void Mcp::serve_connection(base::UniqueFd connection, std::uint16_t port) {
    int fd = connection.get();
    bool admitted;
    {
        std::lock_guard lock(m_mutex);
        admitted = !m_closing;
        if (admitted)
            m_open_connections.insert(fd);
    }
    if (admitted && set_timeouts(fd, m_options.limits)) {
        SocketStream stream(fd);
        bool answered = serve_request(stream, m_options.limits, port, [this](const nlohmann::json& message) {
            return handle_message(*this, message);
        });
        if (answered)
            drain_before_close(fd, m_options.limits);
    }
    {
        std::lock_guard lock(m_mutex);
        m_open_connections.erase(fd);
    }
    connection.reset();
    m_active_connections.fetch_sub(1);
}

} // namespace quillory_lib::mcp
