#pragma once

// Child processes started by absolute path with an argument vector, never through a shell. Standard
// error is always discarded; standard input and output are pipes when asked for, else /dev/null (NUL
// on Windows). On Windows the pipe ends are C runtime descriptors too, so read() and write() serve.

#include "base/result.h"
#include "base/unique_fd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillory::base {

struct ProcessOptions {
    std::filesystem::path program;
    std::vector<std::string> arguments; // without the program itself
    bool pipe_stdin = false;
    bool pipe_stdout = false;
    // Added to (or replacing entries of) this process's own environment.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // The child is sent SIGTERM when the thread that started it ends, and so when this program ends,
    // however it ends. Linux ties that signal to the starting thread, not to the process: ask for it
    // only from a thread that lives until it has waited for the child. On Windows the child, with what
    // it starts, is in a job that ends it when this program ends.
    bool end_with_starting_thread = false;
};

// Owns a started child: its pipe ends are closed with it, but waiting for the child is the owner's
// job (a Process that is destroyed unwaited leaves the child running).
class Process {
  public:
    static Result<Process> start(const ProcessOptions& options);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    pid_t pid() const { return m_pid; }
    // -1 when that stream was not piped or has been closed.
    int stdin_fd() const { return m_stdin.get(); }
    int stdout_fd() const { return m_stdout.get(); }

    void close_stdin();
    void close_stdout();

    // Writes all of the bytes to the child's standard input.
    Result<void> write_stdin(std::string_view bytes);

    // Waits for the child to end and answers its wait status.
    Result<int> wait();

    // Without waiting: the wait status once the child has ended, nothing while it runs. After a status
    // has been answered the child is gone, so neither this nor wait() may be called again.
    Result<std::optional<int>> try_wait();

    // Ends the child at once, without letting it clean up (SIGKILL; TerminateProcess on Windows). It
    // still has to be waited for.
    void kill() const;

  private:
    Process(pid_t pid, UniqueFd stdin_fd, UniqueFd stdout_fd)
        : m_pid(pid), m_stdin(std::move(stdin_fd)), m_stdout(std::move(stdout_fd)) {}

    pid_t m_pid = -1;
    UniqueFd m_stdin;
    UniqueFd m_stdout;
#ifdef _WIN32
    void* m_handle = nullptr; // the child's process handle, closed with this
#endif
};

// The code a child that ended by itself passed to exit; nothing when a signal ended it. On Windows
// every end has a code.
std::optional<int> exit_code(int wait_status);

// A write to a child that stopped reading then answers EPIPE in this thread instead of ending the
// program with SIGPIPE. Windows raises no such signal, so there it does nothing.
void ignore_broken_pipes_in_this_thread();

// Starts the program and waits for it; answers its wait status.
Result<int> run_process(const ProcessOptions& options);

} // namespace quillory::base
