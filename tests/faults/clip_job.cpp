/*
 * Sets up what a clipping engine works on, reads back what it said, and finds the processes it
 * started. The videos, the model file and the environment have to be in place before the engine
 * runs, since it takes PATH and the rest from this process. The message helpers parse the lines
 * ClipApp has collected and keep nothing between calls. The process helpers scan /proc by name,
 * then follow parents upwards until they meet this process.
 */
#include "clip_job.h"
#include "support/eventually.h"
#include "support/whole_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quillory::fault_test {

namespace {

struct ProcessFacts {
    std::string name;
    pid_t parent = 0;
};

// From /proc/PID/stat: the name sits in parentheses and may itself hold spaces and parentheses.
std::optional<ProcessFacts> facts_of(pid_t pid) {
    // Read by hand: the process may go between opening and reading, which a stream turns into a throw.
    int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Only the first four fields are needed, so it does not matter if the end of a longer line is
    // cut off.
    char buffer[1024];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(got));
    auto open = text.find('(');
    // The last ")" ends the name, whatever the name holds: "42 (a) b) S 7" gives the name "a) b",
    // then state S and parent 7.
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    ProcessFacts facts{text.substr(open + 1, close - open - 1)};
    rest >> state >> facts.parent;
    return facts;
}

// Climbs from parent to parent: if we are 100 and started 200, which started 300, then 300 leads
// to 200 and 200 to us. Our own pid does not count. A process whose parent in between has ended is
// normally handed to another parent, so it is no longer found. The depth limit ends the climb even
// if pids change hands meanwhile.
bool descends_from_us(pid_t pid) {
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        auto facts = facts_of(pid);
        if (!facts)
            return false;
        if (facts->parent == ::getpid())
            return true;
        pid = facts->parent;
    }
    return false;
}

} // namespace

fs::path make_video(const fs::path& path, int seconds, const std::string& size) {
    std::string command = "ffmpeg -y -loglevel error -f lavfi -i testsrc2=s=" + size +
                          ":r=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                          std::to_string(seconds) +
                          " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -movflags +faststart '" +
                          path.string() + "'";
    // A failed ffmpeg marks the test as failed but does not end it; the path is returned either
    // way.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

void prepare_engine(const clip_test::ClipApp& clip, const fs::path& programs) {
    test_support::write_file(clip.home().kit_folder() / "models/ggml-base.bin", std::string(1024, '\0'));
    std::string path =
        programs.string() + ":" + QUILLORY_SOURCE_DIR "/tests/support/standin:" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    auto words = clip.home().path() / "words.json";
    test_support::write_file(words, R"({"words": []})");
    ::setenv("QUILLORY_TEST_WORDS", words.c_str(), 1);
}

void write_finished_job(const fs::path& folder, const fs::path& source,
                        const std::vector<std::pair<double, double>>& clips) {
    // Apart from the source path these facts are fixed, not read from the video.
    nlohmann::json job = {{"src", source.string()},
                          {"name", "My talk"},
                          {"info", {{"w", 640}, {"h", 360}, {"fps", 30}, {"dur", 60}, {"sound", true}}},
                          {"words", nlohmann::json::array()},
                          {"lang", "en"}};
    auto list = nlohmann::json::array();
    int number = 0;
    for (auto [start, end] : clips) {
        // Ids and titles count from 1: {{1, 5}, {6, 10}} becomes c1 "Moment 1" and c2 "Moment 2",
        // the ids a run then names.
        ++number;
        list.push_back({{"id", "c" + std::to_string(number)},
                        {"start", start},
                        {"end", end},
                        {"score", 80},
                        {"title", "Moment " + std::to_string(number)},
                        {"words", nlohmann::json::array()},
                        {"pts", {{0, 0.5}}},
                        {"face", false},
                        {"format", "9:16"},
                        {"w", 640},
                        {"h", 360},
                        {"fps", 30}});
    }
    test_support::write_file(folder / "job.json", job.dump());
    test_support::write_file(folder / "clips.json", list.dump());
}

// A line that is not JSON makes the parse throw, which fails the calling test.
std::vector<nlohmann::json> messages(clip_test::ClipApp& clip, const std::string& run) {
    std::vector<nlohmann::json> parsed;
    for (const auto& line : clip.lines(run))
        parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}

nlohmann::json last_message(clip_test::ClipApp& clip, const std::string& run, std::chrono::seconds timeout) {
    if (!clip.wait_for(clip_test::ClipApp::done(run), 1, timeout))
        return nullptr;
    // "done" is a run's last payload, so no line can still be on its way here.
    auto said = messages(clip, run);
    return said.empty() ? nlohmann::json() : said.back();
}

// Meant for comparing whole messages: an engine error with a further field would not be equal.
nlohmann::json error_line(const std::string& text) {
    return {{"t", "error"}, {"message", text}};
}

bool wait_for_message(clip_test::ClipApp& clip, const std::string& run, const std::string& kind,
                      std::chrono::seconds timeout) {
    // Does not wait for "done", so a test can step in while the run is still going. Each try
    // parses all lines so far again.
    return test_support::eventually(
        [&] {
            const auto all = messages(clip, run);
            return std::any_of(all.begin(), all.end(),
                               [&](const auto& message) { return message["t"] == kind; });
        },
        timeout);
}

// The kernel keeps only the first 15 characters of a program's name, so a longer name never
// matches. With several matches, the first one listed is returned.
std::optional<pid_t> find_descendant(const std::string& name) {
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::string id = entry->path().filename().string();
        // Only folders named by digits alone are processes; this skips entries such as "self" and
        // keeps stoi from throwing.
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = std::stoi(id);
        auto facts = facts_of(pid);
        if (facts && facts->name == name && descends_from_us(pid))
            return pid;
    }
    return std::nullopt;
}

std::optional<pid_t> wait_for_descendant(const std::string& name, std::chrono::seconds timeout) {
    std::optional<pid_t> found;
    // Each try overwrites found, so after a time-out it is empty.
    test_support::eventually([&] { return (found = find_descendant(name)).has_value(); }, timeout);
    return found;
}

} // namespace quillory::fault_test
