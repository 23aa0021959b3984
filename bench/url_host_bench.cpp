// Times the URL parser over hosts read from a file, one a line, each as "https://" host "/": the best
// of several rounds, in hosts per second. bench/url_reference_bench.mjs runs it beside the reference
// URL implementation on the same hosts.

#include "url/url.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: url_host_bench HOSTS_FILE ROUNDS\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "url_host_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> inputs;
    for (std::string host; std::getline(file, host);)
        inputs.push_back("https://" + host + "/");

    double best = 0;
    std::size_t parsed = 0;
    for (int round = 0; round < std::stoi(argv[2]); ++round) {
        parsed = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& input : inputs)
            parsed += static_cast<bool>(quillory::url::parse_url(input));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(inputs.size()) / took.count());
    }
    std::printf("%.0f %zu\n", best, parsed);
    return 0;
}
