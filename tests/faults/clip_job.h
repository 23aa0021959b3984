#pragma once

// What the clip fault tests share: real videos made with ffmpeg, a prepared job written by hand, an
// engine environment with the stand-in whisper-cli, and the page's view of a run.

#include "clip/clip_fixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillory::fault_test {

// A video of that many seconds with a tone, its index at the front so that any head of it can be read.
std::filesystem::path make_video(const std::filesystem::path& path, int seconds, const std::string& size);

// Makes the engine find a speech model and, first on PATH, the programs of the folder and the tests'
// stand-in whisper-cli. Before the app starts.
void prepare_engine(const clip_test::ClipApp& clip, const std::filesystem::path& programs);

// A job that "prepare" and "finish" would have left: job.json and clips.json for these clips of the
// source, each [start, end).
void write_finished_job(const std::filesystem::path& folder, const std::filesystem::path& source,
                        const std::vector<std::pair<double, double>>& clips);

// The engine message lines of a run, parsed.
std::vector<nlohmann::json> messages(clip_test::ClipApp& clip, const std::string& run);
// Waits for the run's "done" and answers its last message line; null when it never ended or said
// nothing.
nlohmann::json last_message(clip_test::ClipApp& clip, const std::string& run,
                            std::chrono::seconds timeout = std::chrono::seconds(120));
nlohmann::json error_line(const std::string& text);
// Waits until the run has a message of that kind; false after the time-out.
bool wait_for_message(clip_test::ClipApp& clip, const std::string& run, const std::string& kind,
                      std::chrono::seconds timeout = std::chrono::seconds(120));

// A process started, at any depth, by this one, running the program of that name.
std::optional<pid_t> find_descendant(const std::string& name);
std::optional<pid_t> wait_for_descendant(const std::string& name,
                                         std::chrono::seconds timeout = std::chrono::seconds(120));

} // namespace quillory::fault_test
