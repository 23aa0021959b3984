/*
 * Starts children with CreateProcessW and follows them through a process handle that the Process
 * owns. Starting opens NUL and the pipes, lists the handles to inherit, creates the child, ties it
 * to this program's job if asked, and last turns the parent's pipe ends into descriptors. Scoped
 * owners hold the handles on the way, so an early return closes them. A wait status here is the
 * plain exit code.
 */
#include "base/process.h"

#include "base/os_error.h"
#include "base/text_win32.h"
#include "base/thread_checks.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#include <map>

namespace quillory::base {

namespace {

// CreateFileW reports failure as INVALID_HANDLE_VALUE and CreateJobObjectW as null, so both count
// as no handle.
struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// One argument as the C runtime's parser of a command line reads it back: quoted, with the
// backslashes before a quote (and before the closing quote) doubled.
void append_quoted(std::wstring& line, std::wstring_view argument) {
    // An empty argument has to be quoted, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    // Backslashes are held back until the next character shows whether they need doubling. One
    // before a quote becomes three and the quote, two for the backslash and one for the quote; one
    // before a letter stays one.
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // A folder ending in one backslash gets two here; a single one would escape the closing quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring command_line(const ProcessOptions& options) {
    std::wstring line;
    append_quoted(line, options.program.native());
    for (const auto& argument : options.arguments) {
        line += L' ';
        append_quoted(line, wide_from_utf8(argument));
    }
    return line;
}

// Makes Path and PATH one map entry, so an addition replaces an inherited variable whatever its
// case; the spelling first stored stays.
struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

// This process's environment with the additions, as the block CreateProcessW takes: sorted, names
// compared without case as Windows does.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::wstring, std::wstring, NoCase> entries;
    wchar_t* own = ::GetEnvironmentStringsW();
    // The system's block is a run of null-terminated entries ended by an empty one.
    for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Names of the per-drive folders start with '='.
        auto equals = text.find(L'=', 1);
        // The entry =C:=C:\work splits into the name =C: and the value C:\work; a search from 0
        // would give an empty name.
        if (equals != std::wstring_view::npos)
            entries[std::wstring(text.substr(0, equals))] = text.substr(equals + 1);
    }
    ::FreeEnvironmentStringsW(own);
    for (const auto& [name, value] : extra)
        entries[wide_from_utf8(name)] = wide_from_utf8(value);
    std::wstring block;
    for (const auto& [name, value] : entries) {
        block += name + L'=' + value;
        block += L'\0';
    }
    // Each entry has its own terminator; this extra one ends the block.
    block += L'\0';
    return block;
}

// A pipe whose child end is inheritable and whose own end is not.
Result<std::pair<UniqueHandle, UniqueHandle>> inheritable_pipe() {
    // CreatePipe makes both ends inheritable; own_descriptor takes that away again from the end
    // this program keeps.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherit, 0))
        return windows_error();
    return std::pair{UniqueHandle(read_end), UniqueHandle(write_end)};
}

Result<UniqueFd> own_descriptor(UniqueHandle& handle, int flags) {
    if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, 0))
        return windows_error();
    // Binary mode keeps the C runtime from translating line breaks in the bytes. Until this
    // succeeds the handle stays with its owner, so it is closed once on either path.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), flags | _O_BINARY);
    if (fd < 0)
        return os_error();
    handle.release(); // the descriptor owns it now
    return UniqueFd(fd);
}

// The job that ends the tied children with this program. Its one handle is this process's and is never
// inherited; the system closes it however the process ends, and closing it ends every process in it,
// with the children those processes started.
struct LifeJob {
    HANDLE handle = nullptr;
    DWORD error = 0;
};

// The job is made on first use, once even when threads race for it. A failure is kept as well, so
// later calls report the same error.
const LifeJob& life_job() {
    static const LifeJob job = [] {
        LifeJob made{::CreateJobObjectW(nullptr, nullptr)};
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made.handle == nullptr ||
            !::SetInformationJobObject(made.handle, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
            // Read before the handle is closed, as that call may change the last error.
            made.error = ::GetLastError();
            HandleCloser()(std::exchange(made.handle, nullptr));
        }
        return made;
    }();
    return job;
}

// The suspended child joins the job before it runs a single instruction, so nothing it starts escapes.
Result<void> tie_to_this_program(const PROCESS_INFORMATION& started) {
    const LifeJob& job = life_job();
    if (job.handle == nullptr)
        return windows_error(job.error);
    if (!::AssignProcessToJobObject(job.handle, started.hProcess))
        return windows_error();
    // ResumeThread answers the earlier suspend count, or -1 as a DWORD when it fails.
    if (::ResumeThread(started.hThread) == static_cast<DWORD>(-1))
        return windows_error();
    return {};
}

} // namespace

Result<Process> Process::start(const ProcessOptions& options) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Opened for reading and writing because the one handle can stand in for input, output and
    // error.
    UniqueHandle null_device(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                           nullptr));
    if (null_device.get() == INVALID_HANDLE_VALUE)
        return windows_error();
    std::pair<UniqueHandle, UniqueHandle> in_pipe, out_pipe;
    if (options.pipe_stdin)
        in_pipe = TRY(inheritable_pipe());
    if (options.pipe_stdout)
        out_pipe = TRY(inheritable_pipe());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = options.pipe_stdin ? in_pipe.first.get() : null_device.get();
    startup.StartupInfo.hStdOutput = options.pipe_stdout ? out_pipe.second.get() : null_device.get();
    startup.StartupInfo.hStdError = null_device.get();

    // The child inherits these handles alone, not those other threads are making for their children.
    std::vector<HANDLE> handles{null_device.get()};
    if (options.pipe_stdin)
        handles.push_back(in_pipe.first.get());
    if (options.pipe_stdout)
        handles.push_back(out_pipe.second.get());
    // The first call is expected to fail; it only reports how many bytes a list with one attribute
    // needs.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
        return windows_error();
    // The list refers to the handles vector without copying it, so the vector must stay unchanged
    // until the child is made. The result is kept rather than returned on, so that the list is
    // deleted on both paths.
    const bool listed =
        ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                    handles.size() * sizeof(HANDLE), nullptr, nullptr);
    startup.lpAttributeList = list;

    // CreateProcessW may write into the command line, so it needs a modifiable string of its own.
    std::wstring line = command_line(options);
    std::wstring environment = environment_block(options.environment);
    PROCESS_INFORMATION started{};
    // The program is named exactly: no search of the PATH, no ".exe" added.
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW |
                        (options.end_with_starting_thread ? CREATE_SUSPENDED : 0);
    // Inheritance has to be on (TRUE) for the handle list to take effect; the list then narrows
    // it.
    const bool made =
        listed && ::CreateProcessW(options.program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                   environment.data(), nullptr, &startup.StartupInfo, &started);
    // Taken before the list is deleted, which could overwrite it. If the list could not be filled,
    // no child was tried and this is that failure's code.
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    if (!made)
        return windows_error(error);
    UniqueHandle process_handle(started.hProcess);
    UniqueHandle thread_handle(started.hThread);
    if (options.end_with_starting_thread) {
        // A child that could not be tied is still suspended and would stay so for good, so it is
        // ended.
        if (auto tied = tie_to_this_program(started); !tied) {
            ::TerminateProcess(started.hProcess, 1);
            return tied.error();
        }
    }

    // The child's ends close here; the child has its own copies.
    UniqueFd stdin_fd, stdout_fd;
    if (options.pipe_stdin)
        stdin_fd = TRY(own_descriptor(in_pipe.second, _O_WRONLY));
    if (options.pipe_stdout)
        stdout_fd = TRY(own_descriptor(out_pipe.first, _O_RDONLY));
    Process process(static_cast<pid_t>(started.dwProcessId), std::move(stdin_fd), std::move(stdout_fd));
    // The handle moves over last, after the steps that can return early.
    process.m_handle = process_handle.release();
    return process;
}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)), m_handle(std::exchange(other.m_handle, nullptr)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The inner exchange empties the other object, the outer one stores its handle here and
        // gives back the old one to close.
        HandleCloser()(std::exchange(m_handle, std::exchange(other.m_handle, nullptr)));
        m_pid = std::exchange(other.m_pid, -1);
        m_stdin = std::move(other.m_stdin);
        m_stdout = std::move(other.m_stdout);
    }
    return *this;
}

Process::~Process() {
    // Closing the handle does not end the child. After a move it is null and skipped.
    HandleCloser()(m_handle);
}

Result<int> Process::wait() {
    check_may_block();
    if (::WaitForSingleObject(m_handle, INFINITE) == WAIT_FAILED)
        return windows_error();
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_handle, &code))
        return windows_error();
    // Codes above the int range turn negative: 0xC0000005 becomes -1073741819.
    return static_cast<int>(code);
}

Result<std::optional<int>> Process::try_wait() {
    // A zero time-out only looks at the state. Asking the exit code instead would confuse a
    // running child with one that ended with 259, the code for still active.
    const DWORD waited = ::WaitForSingleObject(m_handle, 0);
    if (waited == WAIT_FAILED)
        return windows_error();
    if (waited == WAIT_TIMEOUT)
        return std::optional<int>();
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_handle, &code))
        return windows_error();
    return std::optional<int>(static_cast<int>(code));
}

// The 1 becomes the child's exit code, so a later wait cannot tell this from a child that exited
// with 1.
void Process::kill() const {
    ::TerminateProcess(m_handle, 1);
}

void ignore_broken_pipes_in_this_thread() {}

// Never empty here, even for a child ended by kill, which gives 1.
std::optional<int> exit_code(int wait_status) {
    return wait_status;
}

} // namespace quillory::base
