// What the owner check costs a connection to a loopback server: the check alone on an open connection,
// beside the connect, accept and close that every connection costs anyway.

#include "base/peer_user.h"
#include "base/socket.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using quillory::base::Socket;

Socket listener() {
    auto listening = Socket::listen_on_loopback(0);
    if (!listening)
        std::abort();
    return std::move(*listening);
}

void peer_check(benchmark::State& state) {
    Socket server_side = listener();
    Socket client = std::move(Socket::connect_to_loopback(server_side.local_port().value()).value());
    Socket connection = std::move(*server_side.accept().value());
    for (auto _ : state) {
        if (!quillory::base::peer_is_current_user(connection))
            state.SkipWithError("our own connection was not taken for ours");
    }
}

void connect_accept_close(benchmark::State& state) {
    Socket server_side = listener();
    const std::uint16_t port = server_side.local_port().value();
    for (auto _ : state) {
        Socket client = std::move(Socket::connect_to_loopback(port).value());
        Socket connection = std::move(*server_side.accept().value());
        benchmark::DoNotOptimize(connection.native_handle());
    }
}

BENCHMARK(peer_check)->Unit(benchmark::kMicrosecond);
BENCHMARK(connect_accept_close)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
