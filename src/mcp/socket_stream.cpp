#include "mcp/socket_stream.h"

#include <cerrno>
#include <sys/socket.h>

namespace quillory_lib::mcp {

long SocketStream::read(char* data, std::size_t size) {
    for (;;) {
        ssize_t count = ::recv(m_fd, data, size, 0);
        if (count >= 0)
            return static_cast<long>(count);
        if (errno != EINTR)
            return -1;
    }
}

bool SocketStream::write(std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL: a client that went away must not end the program with SIGPIPE.
        ssize_t count = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace quillory_lib::mcp
