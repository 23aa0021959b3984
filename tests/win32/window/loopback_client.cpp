// loopback_client PORT: sends what it reads on standard input to 127.0.0.1:PORT and writes what comes
// back to standard output, until the server closes. The window tests' HTTP clients go through it
// because the program's loopback servers admit only their user's programs, and Wine names no owner
// for a Linux program's socket.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loopback_client PORT\n");
        return 2;
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    std::string request;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        request.append(buffer, got);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server == INVALID_SOCKET ||
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "loopback_client: no connection to port %s: error %d\n", argv[1],
                     WSAGetLastError());
        return 1;
    }
    for (size_t sent = 0; sent < request.size();) {
        const int count = send(server, request.data() + sent, static_cast<int>(request.size() - sent), 0);
        if (count <= 0) {
            std::fprintf(stderr, "loopback_client: sending failed: error %d\n", WSAGetLastError());
            return 1;
        }
        sent += static_cast<size_t>(count);
    }
    for (int got; (got = recv(server, buffer, sizeof buffer, 0)) > 0;)
        std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
    closesocket(server);
    return 0;
}
