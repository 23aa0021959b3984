// 1 GiB saved through save_write in chunks of 4 MiB of file bytes (sent as Base64, decoding included),
// against dd writing the same bytes with conv=fsync, in the same run and the same folder. Each is run
// three times, alternating, and the faster run of each counts. The goal is at least half of dd's throughput.
//
// save_write_bench [FOLDER]   (default: the system's temporary folder; pick one on the disk you care about)

#include "base/base64.h"
#include "base/process.h"
#include "saves/save_write.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace quillory;

namespace {

constexpr std::size_t chunk_bytes = 4 * 1024 * 1024;
constexpr std::size_t chunk_count = 256; // 1 GiB
constexpr int rounds = 3;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double mib_per_second(double seconds) {
    return chunk_bytes * chunk_count / (1024.0 * 1024.0) / seconds;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path base =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::string pattern = (base / "save-write-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::path folder = pattern;

    // A few different blocks, so neither side writes the same 4 MiB over and over.
    std::mt19937_64 random(7);
    std::vector<std::string> blocks(4, std::string(chunk_bytes, '\0'));
    std::vector<std::string> encoded;
    for (auto& block : blocks) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            auto word = random();
            block.replace(i, 8, reinterpret_cast<const char*>(&word), 8);
        }
        encoded.push_back(base::base64_encode(block));
    }
    auto source = folder / "source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        for (std::size_t i = 0; i < chunk_count; ++i)
            out.write(blocks[i % blocks.size()].data(), chunk_bytes);
    }

    saves::Saves saves(saves::SavesOptions{folder / "data"});
    saves.add("bench", saves::SavePlace{folder / "saved.bin", 0, 1});

    double best_dd = 1e30, best_ours = 1e30;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(folder / "dd.bin");
        auto start = std::chrono::steady_clock::now();
        auto status =
            base::run_process({.program = "/bin/dd",
                               .arguments = {"if=" + source.string(), "of=" + (folder / "dd.bin").string(),
                                             "bs=4M", "conv=fsync", "status=none"},
                               .environment = {}});
        best_dd = std::min(best_dd, seconds_since(start));
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            std::fprintf(stderr, "dd failed\n");
            return 1;
        }

        std::filesystem::remove(folder / "saved.bin");
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < chunk_count; ++i) {
            auto written = saves::save_write(
                saves, {"bench", encoded[i % encoded.size()], i == 0, i + 1 == chunk_count, false});
            if (!written) {
                std::fprintf(stderr, "save_write: %s\n", written.error().text.c_str());
                return 1;
            }
        }
        best_ours = std::min(best_ours, seconds_since(start));
    }

    bool same =
        std::filesystem::file_size(folder / "saved.bin") == std::filesystem::file_size(folder / "dd.bin");
    std::filesystem::remove_all(folder);
    if (!same) {
        std::fprintf(stderr, "the two files differ in size\n");
        return 1;
    }
    std::printf("dd conv=fsync:  %8.1f MiB/s\n", mib_per_second(best_dd));
    std::printf("save_write:     %8.1f MiB/s (Base64 decoding included)\n", mib_per_second(best_ours));
    std::printf("ratio save_write / dd: %.2f (goal: at least 0.50)\n", best_dd / best_ours);
    return 0;
}
