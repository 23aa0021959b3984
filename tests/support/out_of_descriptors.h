#pragma once

// A client that connects and sends its request while this process can make no descriptor, so that
// every accept of the server fails at once, and the thread of the server's loop watched meanwhile
// (thread_counts.h): a loop that rests between its tries rather than spins, and serves the client that
// waited once descriptors are free again, passes.

#include "base/os_error.h"
#include "support/thread_counts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace quillory::test_support {

struct StarvedRequest {
    bool sent = false;                  // connected and sent while out of descriptors
    bool rested = false;                // the loop rested meanwhile
    std::chrono::milliseconds spent{0}; // the loop's processor time meanwhile
    std::string response;               // all the server sent once descriptors were free again
};

inline StarvedRequest request_out_of_descriptors(std::uint16_t port, const std::string& request,
                                                 const ThreadCounts& loop) {
    StarvedRequest run;
    // The client's socket is made first; its connection then waits in the listener's backlog.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) {
        ADD_FAILURE() << "no socket for the client: " << base::os_error().text;
        return run;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rlimit before{};
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0) {
        ADD_FAILURE() << "no descriptor limit: " << base::os_error().text;
        ::close(client);
        return run;
    }
    rlimit none = before;
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) {
        ADD_FAILURE() << "the descriptor limit stays: " << base::os_error().text;
        ::close(client);
        return run;
    }
    // Were one descriptor still to be had, the server's accepts could succeed too and prove nothing.
    const int spare = ::dup(client);
    Rest rest(loop);
    run.sent =
        ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(client, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    rest.watch();
    ::setrlimit(RLIMIT_NOFILE, &before);
    if (spare >= 0) {
        ::close(spare);
        ADD_FAILURE() << "a descriptor could still be made with the limit at none";
    }
    run.rested = rest.rested();
    run.spent = rest.spent();

    // Read with a deadline: a loop that never serves the client fails the test rather than hangs it.
    if (run.sent) {
        timeval patience{60, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        char buffer[4096];
        for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
            run.response.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(client);
    return run;
}

} // namespace quillory::test_support
