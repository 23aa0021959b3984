/*
 * Passes tool calls from threads that may block to the page, and the page's replies back from the
 * main thread. A call waits on a promise kept in m_pending under its id, until reply, the
 * destructor or the time limit ends the wait. m_mutex guards the tools, port, stop flag and
 * pending calls, and is not held during that wait. Each new listener gets its own stop flag, so a
 * restart leaves the flag of the stopped one set.
 */
#include "mcp/mcp.h"

#include "base/thread_checks.h"
#include "shell/page_callback.h"

namespace quillory::mcp {

Mcp::Mcp(platform::Platform& platform, McpOptions options)
    : m_platform(platform), m_options(std::move(options)) {}

Mcp::~Mcp() {
    // The program is ending: waiting calls get the closed-window answer and slow clients are cut off,
    // so that no thread outlives the state it uses.
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        for (const base::Socket* connection : m_open_connections)
            connection->shut_down();
        for (auto& [id, channel] : m_pending)
            channel.set_value({std::string(window_closed_text), true});
        m_pending.clear();
    }
    // stop takes m_mutex itself, so the lock is released first. Joining comes last, once the
    // listener and the waiting calls have been told to end.
    stop();
    m_threads.join_all();
}

base::Result<std::uint16_t> Mcp::start(std::vector<nlohmann::json> tools, std::uint16_t port) {
    base::check_on_main_thread();
    std::shared_ptr<std::atomic<bool>> stop_flag;
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        m_tools = std::move(tools);
        // While the listener runs, a start only replaces the tools; the port asked for is ignored
        // and the current one returned.
        if (m_stop_flag)
            return m_port;
        auto bound = listen_on_loopback(port);
        if (!bound)
            return bound.error();
        listener = std::move(*bound);
        m_port = listener.port;
        m_stop_flag = stop_flag = std::make_shared<std::atomic<bool>>(false);
    }
    std::uint16_t bound_port = listener.port;
    auto started = m_threads.start([this, listener = std::move(listener), stop_flag]() mutable {
        accept_loop(std::move(listener), std::move(stop_flag));
    });
    if (!started) {
        std::lock_guard lock(m_mutex);
        if (m_stop_flag == stop_flag)
            m_stop_flag.reset();
        return started.error();
    }
    return bound_port;
}

void Mcp::stop() {
    base::check_on_main_thread();
    std::shared_ptr<std::atomic<bool>> stop_flag;
    std::uint16_t port;
    {
        std::lock_guard lock(m_mutex);
        stop_flag = std::move(m_stop_flag);
        m_stop_flag.reset();
        port = m_port;
    }
    if (!stop_flag)
        return;
    // The flag is set before the wake-up, because a loop woken earlier could still read false and
    // block in accept again.
    stop_flag->store(true);
    wake_listener(port);
}

void Mcp::reply(std::uint64_t call_id, ToolReply reply) {
    base::check_on_main_thread();
    std::lock_guard lock(m_mutex);
    auto found = m_pending.find(call_id);
    // A reply after the time limit, or a second one for the same id, finds no entry and is
    // dropped.
    if (found == m_pending.end())
        return;
    found->second.set_value(std::move(reply));
    m_pending.erase(found);
}

std::vector<nlohmann::json> Mcp::tools() const {
    std::lock_guard lock(m_mutex);
    return m_tools;
}

bool Mcp::has_tool(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    for (const nlohmann::json& tool : m_tools) {
        if (tool.is_object()) {
            auto found = tool.find("name");
            if (found != tool.end() && found->is_string() && found->get_ref<const std::string&>() == name)
                return true;
        }
    }
    return false;
}

std::size_t Mcp::pending_calls() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

ToolReply Mcp::call_page(const std::string& name, const nlohmann::json& arguments) {
    // The reply comes from the main thread: waiting there for it would never end.
    base::check_may_block();
    std::promise<ToolReply> channel;
    std::future<ToolReply> answer = channel.get_future();
    std::uint64_t call_id;
    {
        std::lock_guard lock(m_mutex);
        if (m_closing)
            return {std::string(window_closed_text), true};
        call_id = ++m_next_call_id;
        // Stored before the page hears of the call, so that even an immediate reply finds its
        // promise.
        m_pending.emplace(call_id, std::move(channel));
    }
    nlohmann::json call = {{"args", arguments}, {"id", call_id}, {"name", name}, {"t", "call"}};
    ToolReply outcome;
    if (shell::raise_page_callback(m_platform, config::Hook::Mcp, call) != shell::Delivery::HandedOver)
        outcome = {std::string(window_closed_text), true};
    else if (answer.wait_for(m_options.reply_wait) == std::future_status::ready)
        outcome = answer.get();
    else
        outcome = {std::string(no_answer_text), true};
    std::lock_guard lock(m_mutex);
    // Needed after a time-out or a failed hand-over; after a reply the entry is already gone and
    // this does nothing.
    m_pending.erase(call_id);
    return outcome;
}

} // namespace quillory::mcp
