#pragma once

// Clipping's managed state: the videos the user chose (by pick id) and the running engines (by run
// id), behind one lock, plus the job threads that relay each engine's output to the page.

#include "base/process.h"
#include "base/result.h"
#include "base/thread_group.h"
#include "clip/clipping_kit.h"
#include "platform/platform.h"
#include "shell/command_registry.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillory::clip {

// The defaults are the program's own: the built-in kit and the fixed system programs. Tests hand in
// kits of their own (engines that print, wait or misbehave) and recorders in place of the programs.
struct ClipOptions {
    std::span<const KitFile> kit = embedded_kit();
    std::filesystem::path bash = "/bin/bash";
    std::filesystem::path kill = "/bin/kill";
};

// At most this many engines run at once.
inline constexpr std::size_t max_running_engines = 4;

class Clip {
  public:
    explicit Clip(platform::Platform& platform, ClipOptions options = {});
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    const ClipOptions& options() const { return m_options; }

    // Any thread. Remembers a chosen video under a new pick id and answers the id.
    base::Result<std::string> add_pick(std::filesystem::path path);
    std::optional<std::filesystem::path> find_pick(std::string_view pick_id) const;

    // Worker thread. Checks the command line, writes the kit and starts the engine with its job thread.
    platform::Answer run(const std::string& run, const std::vector<std::string>& args,
                         std::optional<std::string> input);

    // Signals the engines of that run id (all of them when it is empty) and waits for each signal.
    void stop(std::string_view run);

    // At exit: empties the running-job table and signals every engine in it.
    void stop_all();

  private:
    void relay_job(base::Process engine, std::string run, std::optional<std::string> input);
    void signal(pid_t pid) const;

    platform::Platform& m_platform;
    const ClipOptions m_options;
    std::mutex m_kit_mutex; // one writer of the kit at a time, so no engine starts on a half-written file
    mutable std::mutex m_mutex;
    std::map<std::string, std::filesystem::path, std::less<>> m_picks;
    std::map<std::string, pid_t, std::less<>> m_running;
    base::ThreadGroup m_job_threads; // last: joined before the tables go
};

} // namespace quillory::clip
