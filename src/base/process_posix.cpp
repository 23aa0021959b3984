#include "base/process.h"

#include "base/os_error.h"
#include "base/thread_checks.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillory::base {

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

// What the child is started with: its program, argument and environment vectors, and the descriptors
// that become its standard input and output (-1 for /dev/null).
struct Launch {
    const char* program;
    char* const* argv;
    char* const* envp;
    int stdin_fd;
    int stdout_fd;
};

Result<pid_t> spawn(const Launch& launch) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, launch.stdin_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (launch.stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, launch.stdout_fd, STDOUT_FILENO);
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

    pid_t pid = -1;
    int spawn_error = posix_spawn(&pid, launch.program, &actions, &attributes, launch.argv, launch.envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawn_error != 0)
        return os_error(spawn_error);
    return pid;
}

// In the forked child: makes fd (or /dev/null when it is -1) the descriptor target, kept across exec.
bool redirect(int fd, int target, int null_flags) {
    if (fd < 0) {
        fd = ::open("/dev/null", null_flags);
        if (fd < 0)
            return false;
        if (fd == target)
            return true;
        bool moved = ::dup2(fd, target) == target;
        ::close(fd);
        return moved;
    }
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// The forked child up to its exec, with async-signal-safe calls only; answers the error number of the
// step that failed. Ends at once when the program is gone before the parent-death signal took hold.
int become_tied_child(pid_t parent, const Launch& launch) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        (void)::sigaction(number, &default_action, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return errno;
    if (::getppid() != parent)
        ::_exit(127);
    if (!redirect(launch.stdin_fd, STDIN_FILENO, O_RDONLY) ||
        !redirect(launch.stdout_fd, STDOUT_FILENO, O_WRONLY) || !redirect(-1, STDERR_FILENO, O_WRONLY))
        return errno;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    ::execve(launch.program, launch.argv, launch.envp);
    return errno;
}

// posix_spawn cannot ask for a parent-death signal, so these children are forked by hand. The child
// reports a failure before its exec on a pipe that the exec closes.
Result<pid_t> fork_tied(const Launch& launch) {
    int report_fds[2];
    if (::pipe2(report_fds, O_CLOEXEC) != 0)
        return os_error();
    UniqueFd report_read(report_fds[0]);
    UniqueFd report_write(report_fds[1]);
    const pid_t parent = ::getpid();

    // No handler of this program may run in the child before it has put back the defaults.
    sigset_t all_signals, previous;
    sigfillset(&all_signals);
    pthread_sigmask(SIG_SETMASK, &all_signals, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int error = become_tied_child(parent, launch);
        (void)!::write(report_write.get(), &error, sizeof error);
        ::_exit(127);
    }
    const int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return os_error(fork_error);

    report_write.reset();
    int child_error = 0;
    ssize_t got;
    while ((got = ::read(report_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    if (got != sizeof child_error)
        return pid; // the exec closed the pipe: the program runs
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return os_error(child_error);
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

    std::vector<std::string> argv_texts{options.program.string()};
    argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
    auto env_texts = merged_environment(options.environment);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);
    const Launch launch{options.program.c_str(), argv.data(), envp.data(), in_pipe[0].get(),
                        out_pipe[1].get()};
    const pid_t pid = TRY(options.end_with_starting_thread ? fork_tied(launch) : spawn(launch));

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

void ignore_broken_pipes_in_this_thread() {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
}

std::optional<int> exit_code(int wait_status) {
    if (!WIFEXITED(wait_status))
        return std::nullopt;
    return WEXITSTATUS(wait_status);
}

} // namespace quillory::base
