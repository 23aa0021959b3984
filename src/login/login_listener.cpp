#include "login/login_listener.h"

#include "base/peer_user.h"
#include "base/socket.h"
#include "base/socket_stream.h"
#include "base/thread_checks.h"
#include "config/window_label.h"
#include "login/login_request.h"
#include "login/request_reader.h"
#include "shell/page_callback.h"

#include <thread>

namespace quillory::login {

namespace {

// The most a drain reads: far more than a browser sends, so the time bounds it.
constexpr std::size_t drain_budget = 64 << 20;

// Answers one request on the connection and gives its result, if it has one. A browser sends its
// request at once; a peer that spreads it out is cut off after the one time-out, so that it cannot hold
// the listener, which serves one connection at a time, away from the browser.
std::optional<LoginResult> serve(const base::Socket& connection, const ListenerTimings& timings) {
    base::SocketStream stream(connection);
    stream.set_read_deadline(std::chrono::steady_clock::now() + timings.socket_timeout);
    auto request_line = read_request_line(stream);
    if (!request_line)
        return std::nullopt; // nothing usable arrived: close without an answer
    auto result = judge_request_line(*request_line);
    // Failures are ignored: the browser may have gone, and the result stands either way.
    (void)stream.write_all(login_response(result));
    connection.drain_before_close(drain_budget, timings.drain);
    return result;
}

void tell_page(platform::Platform& platform, const LoginResult& result) {
    auto window = platform.find_window(config::main_window_label);
    if (!window)
        return;
    window->evaluate_script(shell::callback_script(config::Hook::Login, result.to_json()));
    // After the script, through the same queue: the window comes forward once the page knows.
    platform.post_to_main([window] { window->unminimize_and_focus(); });
}

void run_listener(base::Socket listener, std::uint64_t listener_generation, Login& login,
                  platform::Platform& platform, ListenerTimings timings) {
    const auto deadline = std::chrono::steady_clock::now() + timings.lifetime;
    while (std::chrono::steady_clock::now() < deadline && login.generation.load() == listener_generation) {
        auto accepted = listener.accept();
        if (!accepted || !*accepted) {
            std::this_thread::sleep_for(accepted ? timings.idle_pause : timings.error_pause);
            continue;
        }
        const base::Socket connection = std::move(**accepted);
        if (!connection.set_blocking(base::Blocking::Yes) ||
            !connection.set_timeouts(timings.socket_timeout, timings.socket_timeout))
            continue;
        // A program of another account could otherwise sign the page in with a ticket of its choosing.
        if (!base::peer_is_current_user(connection))
            continue; // closed unread
        auto result = serve(connection, timings);
        if (!result)
            continue;
        tell_page(platform, *result);
        return;
    }
}

} // namespace

base::Result<std::uint16_t> start_listener(Login& login, platform::Platform& platform,
                                           const ListenerTimings& timings) {
    base::check_on_main_thread();
    auto listening = base::Socket::listen_on_loopback(0);
    if (!listening)
        return listening.error().error;
    base::Socket listener = std::move(*listening);
    TRY(listener.set_blocking(base::Blocking::No));
    const std::uint16_t port = TRY(listener.local_port());

    const std::uint64_t listener_generation = ++login.generation;
    TRY(login.start_listener_thread(
        [listener = std::move(listener), listener_generation, &login, &platform, timings]() mutable {
            run_listener(std::move(listener), listener_generation, login, platform, timings);
        }));
    return port;
}

} // namespace quillory::login
