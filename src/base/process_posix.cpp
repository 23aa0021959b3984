#include "base/process.h"

#include "base/os_error.h"
#include "base/thread_checks.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory_lib::base {

namespace {

std::vector<std::string> merged_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals != std::string::npos)
            entries[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : extra)
        entries[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : entries)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

Result<Process> Process::start(const ProcessOptions& options) {
    int in_fds[2] = {-1, -1};
    int out_fds[2] = {-1, -1};
    if (options.pipe_stdin && ::pipe2(in_fds, O_CLOEXEC) != 0)
        return os_error();
    UniqueFd in_pipe[2] = {UniqueFd(in_fds[0]), UniqueFd(in_fds[1])};
    if (options.pipe_stdout && ::pipe2(out_fds, O_CLOEXEC) != 0)
        return os_error();
    UniqueFd out_pipe[2] = {UniqueFd(out_fds[0]), UniqueFd(out_fds[1])};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipe_stdin)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0].get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.pipe_stdout)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1].get(), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The child starts with default signal handling and no blocked signals, whatever this process set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all_signals, no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv_texts{options.program.string()};
    argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
    auto env_texts = merged_environment(options.environment);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);

    pid_t pid = -1;
    int spawn_error =
        posix_spawn(&pid, options.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawn_error != 0)
        return os_error(spawn_error);

    // The child's ends close here; the child has its own copies.
    return Process(pid, std::move(in_pipe[1]), std::move(out_pipe[0]));
}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        m_pid = std::exchange(other.m_pid, -1);
        m_stdin = std::move(other.m_stdin);
        m_stdout = std::move(other.m_stdout);
    }
    return *this;
}

Process::~Process() = default;

Result<int> Process::wait() {
    check_may_block();
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR)
            return os_error();
    }
    return status;
}

Result<std::optional<int>> Process::try_wait() {
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(m_pid, &status, WNOHANG)) < 0) {
        if (errno != EINTR)
            return os_error();
    }
    if (ended == 0)
        return std::optional<int>();
    return std::optional<int>(status);
}

void Process::kill() const {
    ::kill(m_pid, SIGKILL);
}

std::optional<int> exit_code(int wait_status) {
    if (!WIFEXITED(wait_status))
        return std::nullopt;
    return WEXITSTATUS(wait_status);
}

} // namespace quillory_lib::base
