// Clipping's two hot paths, measured through the real commands on the headless platform:
// clip_read of a 300 MB file in 3 MiB chunks against `base64 -w0` over the same file (goal: at least
// twice its speed), and the relay of an engine that prints 200,000 lines (all must arrive, in order).

#include "base/process.h"
#include "clip/install.h"
#include "clip/read_back.h"
#include "shell/page_callback.h"
#include "support/running_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quillory;
using namespace quillory::shell;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t file_size = 300'000'000;
constexpr int line_count = 200'000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_video(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream file(path, std::ios::binary);
    for (std::uint64_t written = 0; written < file_size; written += block.size())
        file.write(block.data(),
                   static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), file_size - written)));
}

// Seconds for the whole file chunk by chunk; false when the text does not add up. A chunk is read
// through the command (as the page does) or straight from the reader (the read and Base64 alone).
bool time_reads(test_support::RunningApp* running, double& seconds) {
    auto start = Clock::now();
    std::uint64_t encoded = 0;
    for (std::uint64_t offset = 0;; offset += clip::read_chunk_size) {
        std::size_t size;
        if (running) {
            auto answer =
                running->call("clip_read", {{"job", "bench"}, {"file", "c1.media.mp4"}, {"offset", offset}});
            if (!answer.ok())
                return false;
            size = answer->get_ref<const std::string&>().size();
        } else {
            auto text = clip::read_chunk("bench", "c1.media.mp4", offset);
            if (!text.ok())
                return false;
            size = text->size();
        }
        if (size == 0)
            break;
        encoded += size;
    }
    seconds = seconds_since(start);
    return encoded == (file_size + 2) / 3 * 4;
}

double time_base64_tool(const fs::path& file) {
    base::ProcessOptions tool;
    tool.program = "/usr/bin/base64";
    tool.arguments = {"-w0", file.string()};
    auto start = Clock::now();
    (void)base::run_process(tool); // its output goes to /dev/null
    return seconds_since(start);
}

} // namespace

int main() {
    auto home = fs::temp_directory_path() / ("quillory-clip-bench-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    auto video = home / "Library/Caches/Quillory/clipping/bench/c1.media.mp4";
    write_video(video);

    const std::string engine =
        "seq 1 " + std::to_string(line_count) + " | sed 's/.*/{\"t\": \"pct\", \"v\": &}/'\n";
    const clip::KitFile kit[] = {{"clip.sh", engine}};
    clip::ClipOptions options;
    options.kit = kit;
    int status = 0;
    {
        test_support::RunningApp running;
        clip::install(running.app(), options);
        running.start();

        // Warm the page cache, then take the best of five rounds each, taken in turns.
        double command = 1e9, reader = 1e9, tool = 1e9, seconds = 0;
        (void)time_base64_tool(video);
        for (int round = 0; round < 5; ++round) {
            if (!time_reads(&running, seconds))
                return std::printf("clip_read answered the wrong text\n"), 1;
            command = std::min(command, seconds);
            if (!time_reads(nullptr, seconds))
                return std::printf("the reader answered the wrong text\n"), 1;
            reader = std::min(reader, seconds);
            tool = std::min(tool, time_base64_tool(video));
        }
        double megabytes = static_cast<double>(file_size) / 1e6;
        std::printf("base64 -w0 over the 300 MB file:          %5.0f MB/s\n", megabytes / tool);
        std::printf("clip_read, 3 MiB chunks through the calls: %5.0f MB/s, %.2f x base64 (goal 2)\n",
                    megabytes / command, tool / command);
        std::printf("read + Base64 alone, same chunks:         %5.0f MB/s, %.2f x base64 (goal 2)\n",
                    megabytes / reader, tool / reader);

        auto start = Clock::now();
        if (!running.call("clip_run", {{"run", "bench"}, {"args", {"check"}}, {"input", nullptr}}).ok()) {
            std::printf("clip_run failed\n");
            return 1;
        }
        if (!running.platform().wait_for_scripts("main", line_count + 1, std::chrono::minutes(5)))
            return std::printf("the relay did not finish\n"), 1;
        double relay_seconds = seconds_since(start);
        auto scripts = running.platform().scripts("main");
        bool in_order = scripts.size() == line_count + 1 &&
                        scripts.back() == callback_script(Hook::Clip, {{"done", true}, {"run", "bench"}});
        for (int i = 0; in_order && i < line_count; ++i) {
            auto line = "{\"t\": \"pct\", \"v\": " + std::to_string(i + 1) + "}";
            in_order = scripts[i] == callback_script(Hook::Clip, {{"line", line}, {"run", "bench"}});
        }
        std::printf("relay of %d lines: %.0f lines/s, %s\n", line_count, line_count / relay_seconds,
                    in_order ? "all in order" : "LOST OR REORDERED");
        status = in_order ? 0 : 1;
        running.stop();
    }
    fs::remove_all(home);
    return status;
}
