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
#include <signal.h>

namespace quillory_lib::clip {

namespace {

// A write to an engine that stopped reading answers EPIPE in this thread instead of ending the program.
void ignore_broken_pipes_in_this_thread() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

} // namespace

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

Answer Clip::run(const std::string& run, const std::vector<std::string>& args,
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
        .environment = {{"QUILLORY_KIT", tool_kit ? base::path_to_utf8(*tool_kit) : ""}}};
    start.arguments.insert(start.arguments.end(), line.begin(), line.end());

    // Counting and starting under one lock, so two starts at once cannot make a fifth engine.
    std::unique_lock lock(m_mutex);
    if (m_running.size() >= max_running_engines)
        return base::Error{"Clipping is still busy with something else"};
    base::Process engine = TRY(base::Process::start(start));
    m_running[run] = engine.pid();
    lock.unlock();

    auto started =
        m_job_threads.start([this, engine = std::move(engine), run, input = std::move(input)]() mutable {
            relay_job(std::move(engine), std::move(run), std::move(input));
        });
    if (!started) {
        // The engine, its pipes closed with the dropped work, ends on its first write.
        std::lock_guard relock(m_mutex);
        m_running.erase(run);
        return started.error();
    }
    return nullptr;
}

void Clip::relay_job(base::Process engine, std::string run, std::optional<std::string> input) {
    ignore_broken_pipes_in_this_thread();
    if (input)
        (void)engine.write_stdin(*input); // an engine that does not read its input still gets to finish
    engine.close_stdin();

    relay_lines(engine.stdout_fd(), [&](std::string_view text) {
        raise_page_callback(m_platform, Hook::Clip, {{"line", text}, {"run", run}});
    });
    // An engine still writing after the relay stopped gets a broken pipe rather than blocking forever.
    engine.close_stdout();
    {
        std::lock_guard lock(m_mutex);
        m_running.erase(run);
    }
    (void)engine.wait();
    raise_page_callback(m_platform, Hook::Clip, {{"done", true}, {"run", run}});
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

} // namespace quillory_lib::clip
