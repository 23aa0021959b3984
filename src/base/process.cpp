#include "base/process.h"

#include "base/os_error.h"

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

void close_fd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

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
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    auto fail = [&](int error_number) -> Result<Process> {
        for (int* fd : {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1]})
            close_fd(*fd);
        return os_error(error_number);
    };
    if (options.pipe_stdin && ::pipe2(in_pipe, O_CLOEXEC) != 0)
        return fail(errno);
    if (options.pipe_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0)
        return fail(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.pipe_stdin)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.pipe_stdout)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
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
        return fail(spawn_error);

    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    return Process(pid, in_pipe[1], out_pipe[0]);
}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_stdin(std::exchange(other.m_stdin, -1)),
      m_stdout(std::exchange(other.m_stdout, -1)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        close_stdin();
        close_stdout();
        m_pid = std::exchange(other.m_pid, -1);
        m_stdin = std::exchange(other.m_stdin, -1);
        m_stdout = std::exchange(other.m_stdout, -1);
    }
    return *this;
}

Process::~Process() {
    close_stdin();
    close_stdout();
}

void Process::close_stdin() { close_fd(m_stdin); }

void Process::close_stdout() { close_fd(m_stdout); }

Result<void> Process::write_stdin(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL is for sockets; a pipe whose reader is gone raises SIGPIPE, which the program ignores.
        ssize_t written = ::write(m_stdin, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return os_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<int> Process::wait() {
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

Result<int> run_process(const ProcessOptions& options) {
    auto process = Process::start(options);
    if (!process)
        return process.error();
    return process->wait();
}

} // namespace quillory_lib::base
