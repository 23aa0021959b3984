// Load generator for the bridge benchmark: CLIENTS threads each send one POST "/mcp" per new
// connection (the bridge closes every connection) for SECONDS, then it prints requests per second and
// the latency quantiles as one JSON line.
//
// mcp_load PORT CLIENTS SECONDS BODY [HEADER...]
// mcp_load PORT calls COUNT BODY [HEADER...]   one client, COUNT requests in a row: the median latency
//
// Each HEADER is one "Name: value" line sent instead of "Mcp-Protocol-Version: 2025-06-18".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One request on a new connection; its latency in microseconds, or -1 when the answer was not a 200.
double one_request(std::uint16_t port, const std::string& request) {
    // The clock starts before the socket exists, so the latency covers connecting, sending and
    // reading the answer to its end.
    auto started = Clock::now();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int on = 1;
    // Without this, Nagle's algorithm could hold back a small last segment until earlier data is
    // acknowledged, and that wait would show up as latency.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the request, so the loop goes on from the bytes already sent.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the whole process.
        ssize_t count = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += count;
    }
    std::string answer;
    char buffer[16384];
    // The end of the answer is the peer closing the connection; Content-Length is not looked at. A
    // server that kept the connection open would leave this loop waiting in recv.
    for (;;) {
        ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        answer.append(buffer, count);
    }
    close(fd);
    // An empty or cut-off status line fails here too, so a broken send or receive needs no check
    // of its own.
    if (!answer.starts_with("HTTP/1.1 200"))
        return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - started).count();
}

// Expects ascending order. The index is q times the count, rounded down: with 10 values, 0.5 picks
// index 5 and 0.99 picks index 9. The min keeps a q of 1 inside the vector.
double quantile(std::vector<double>& sorted, double q) {
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: mcp_load PORT CLIENTS SECONDS BODY [HEADER...] | PORT calls COUNT BODY "
                             "[HEADER...]\n");
        return 2;
    }
    auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    std::string body = argv[4];
    std::string headers;
    for (int i = 5; i < argc; ++i)
        headers += std::string(argv[i]) + "\r\n";
    if (headers.empty())
        headers = "Mcp-Protocol-Version: 2025-06-18\r\n";
    std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nContent-Type: application/json\r\n"
                          "Accept: application/json, text/event-stream\r\n" +
                          headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    if (std::string(argv[2]) == "calls") {
        int count = std::atoi(argv[3]);
        std::vector<double> latencies;
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            double latency = one_request(port, request);
            latency < 0 ? ++failed : (latencies.push_back(latency), 0);
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("{\"calls\":%zu,\"failed\":%d,\"p50_us\":%.1f,\"p99_us\":%.1f}\n", latencies.size(),
                    failed, quantile(latencies, 0.5), quantile(latencies, 0.99));
        return failed == 0 ? 0 : 1;
    }

    int clients = std::atoi(argv[2]);
    double seconds = std::atof(argv[3]);
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::vector<std::vector<double>> per_client(clients);
    std::vector<std::thread> threads;
    auto started = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            while (!stop) {
                double latency = one_request(port, request);
                if (latency < 0)
                    ++failed;
                else
                    per_client[c].push_back(latency);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<double> all;
    for (auto& latencies : per_client)
        all.insert(all.end(), latencies.begin(), latencies.end());
    std::sort(all.begin(), all.end());
    std::printf("{\"requests\":%zu,\"failed\":%d,\"rps\":%.0f,\"p50_us\":%.1f,\"p99_us\":%.1f}\n", all.size(),
                failed.load(), all.size() / elapsed, quantile(all, 0.5), quantile(all, 0.99));
    return 0;
}
