#include "login/login_listener.h"

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "config/window_label.h"
#include "lib/page_callback.h"
#include "login/login_request.h"
#include "login/request_reader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace quillory_lib::login {

namespace {

// Connections waiting to be accepted; the browser makes one or two.
constexpr int listen_backlog = 16;

class SocketSource : public ByteSource {
  public:
    explicit SocketSource(int fd) : m_fd(fd) {}

    base::Result<std::size_t> read(std::span<char> into) override {
        while (true) {
            const ssize_t count = ::recv(m_fd, into.data(), into.size(), 0);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                return base::os_error();
        }
    }

  private:
    int m_fd;
};

bool set_blocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

bool set_timeouts(int fd, std::chrono::milliseconds timeout) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value) == 0;
}

// Failures are ignored: the browser may have gone, and the result stands either way.
void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Answers one request on the connection and gives its result, if it has one.
std::optional<LoginResult> serve(base::UniqueFd connection) {
    SocketSource source(connection.get());
    auto request_line = read_request_line(source);
    if (!request_line)
        return std::nullopt; // nothing usable arrived: close without an answer
    auto result = judge_request_line(*request_line);
    send_all(connection.get(), login_response(result));
    return result;
}

void tell_page(platform::Platform& platform, const LoginResult& result) {
    auto window = platform.find_window(config::main_window_label);
    if (!window)
        return;
    window->evaluate_script(callback_script(Hook::Login, result.to_json()));
    // After the script, through the same queue: the window comes forward once the page knows.
    platform.post_to_main([window] { window->unminimize_and_focus(); });
}

void run_listener(base::UniqueFd listener, std::uint64_t listener_generation, Login& login,
                  platform::Platform& platform, ListenerTimings timings) {
    const auto deadline = std::chrono::steady_clock::now() + timings.lifetime;
    while (std::chrono::steady_clock::now() < deadline && login.generation.load() == listener_generation) {
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const bool idle = errno == EAGAIN || errno == EWOULDBLOCK;
            std::this_thread::sleep_for(idle ? timings.idle_pause : timings.error_pause);
            continue;
        }
        base::UniqueFd connection(fd);
        if (!set_blocking(fd, true) || !set_timeouts(fd, timings.socket_timeout))
            continue;
        auto result = serve(std::move(connection));
        if (!result)
            continue;
        tell_page(platform, *result);
        return;
    }
}

} // namespace

base::Result<std::uint16_t> start_listener(Login& login, platform::Platform& platform,
                                           const ListenerTimings& timings) {
    base::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.is_open())
        return base::os_error();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), listen_backlog) != 0)
        return base::os_error();
    if (!set_blocking(listener.get(), false))
        return base::os_error();
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return base::os_error();
    const std::uint16_t port = ntohs(address.sin_port);

    const std::uint64_t listener_generation = ++login.generation;
    login.start_listener_thread([listener = std::make_shared<base::UniqueFd>(std::move(listener)),
                                 listener_generation, &login, &platform, timings]() mutable {
        run_listener(std::move(*listener), listener_generation, login, platform, timings);
    });
    return port;
}

} // namespace quillory_lib::login
