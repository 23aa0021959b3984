#include "clip/clip.h"

#include "base/folders.h"
#include "base/os_error.h"
#include "base/paths.h"
#include "base/random_id.h"
#include "base/thread_checks.h"
#include "clip/engine_line.h"
#include "clip/line_relay.h"
#include "shell/page_callback.h"
#include "tools/kit_check.h"

#include <cerrno>
#include <future>

namespace quillory::clip {

Clip::Clip(platform::Platform& platform, ClipOptions options)
    : m_platform(platform), m_options(std::move(options)) {}

base::Result<std::string> Clip::add_pick(std::filesystem::path path) {
    std::string id = TRY(base::random_id());
    std::lock_guard lock(m_mutex);
    m_picks.emplace(id, std::move(path));
    return id;
}

std::optional<std::filesystem::path> Clip::find_pick(std::string_view pick_id) const {
    std::lock_guard lock(m_mutex);
    auto found = m_picks.find(pick_id);
    if (found == m_picks.end())
        return std::nullopt;
    return found->second;
}

platform::Answer Clip::run(const std::string& run, const std::vector<std::string>& args,
                           std::optional<std::string> input) {
    const std::vector<std::string> line =
        TRY(engine_line(run, args, [this](std::string_view id) { return find_pick(id); }));

    auto app_data = base::app_data_folder();
    if (!app_data)
        return base::os_error(ENOENT);
    auto kit_folder = *app_data / "clipping";
    {
        std::lock_guard kit_lock(m_kit_mutex);
        TRY(write_kit(kit_folder, m_options.kit));
    }
    auto tool_kit = tools::complete_tool_kit(tools::tool_kit_folder(*app_data));

    base::ProcessOptions start{
        .program = m_options.bash,
        .arguments = {base::path_to_utf8(kit_folder / "clip.sh")},
        .pipe_stdin = true,
        .pipe_stdout = true,
        .environment = {{"QUILLORY_KIT", tool_kit ? base::path_to_utf8(*tool_kit) : ""}},
        .end_with_starting_thread = true};
    start.arguments.insert(start.arguments.end(), line.begin(), line.end());

    // Counting and starting under one lock, so two starts at once cannot make a fifth engine.
    std::lock_guard lock(m_mutex);
    if (m_running.size() >= max_running_engines)
        return base::Error{"Clipping is still busy with something else"};
    // The job thread starts the engine itself: the engine is tied to the thread that started it, and
    // that is the one thread that waits for it to the end.
    std::promise<base::Result<pid_t>> engine_started;
    auto engine_pid = engine_started.get_future();
    TRY(m_job_threads.start([this, start = std::move(start), run, input = std::move(input),
                             engine_started = std::move(engine_started)]() mutable {
        auto engine = base::Process::start(start);
        if (!engine) {
            engine_started.set_value(engine.error());
            return;
        }
        engine_started.set_value(engine->pid());
        relay_job(std::move(*engine), std::move(run), std::move(input));
    }));
    const pid_t pid = TRY(engine_pid.get());
    m_running[run] = pid;
    return nullptr;
}

void Clip::relay_job(base::Process engine, std::string run, std::optional<std::string> input) {
    base::ignore_broken_pipes_in_this_thread();
    if (input)
        (void)engine.write_stdin(*input); // an engine that does not read its input still gets to finish
    engine.close_stdin();

    relay_lines(engine.stdout_fd(), [&](std::string_view text) {
        shell::raise_page_callback(m_platform, config::Hook::Clip, {{"line", text}, {"run", run}});
    });
    // An engine still writing after the relay stopped gets a broken pipe rather than blocking forever.
    engine.close_stdout();
    {
        std::lock_guard lock(m_mutex);
        m_running.erase(run);
    }
    (void)engine.wait();
    shell::raise_page_callback(m_platform, config::Hook::Clip, {{"done", true}, {"run", run}});
}

void Clip::signal(pid_t pid) const {
    base::ProcessOptions kill;
    kill.program = m_options.kill;
    kill.arguments = {"-TERM", std::to_string(pid)};
    // clip_stop and the exit handler wait for each kill on the main thread; it ends at once.
    base::AllowShortWaitOnMainThread short_wait;
    (void)base::run_process(kill);
}

void Clip::stop(std::string_view run) {
    base::check_on_main_thread();
    std::lock_guard lock(m_mutex);
    for (const auto& [id, pid] : m_running) {
        if (run.empty() || id == run)
            signal(pid);
    }
}

void Clip::stop_all() {
    base::check_on_main_thread();
    std::lock_guard lock(m_mutex);
    auto running = std::exchange(m_running, {});
    for (const auto& [id, pid] : running)
        signal(pid);
}

} // namespace quillory::clip
