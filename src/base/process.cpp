#include "base/process.h"

#include "base/write_all.h"

namespace quillory::base {

void Process::close_stdin() {
    m_stdin.reset();
}

void Process::close_stdout() {
    m_stdout.reset();
}

Result<void> Process::write_stdin(std::string_view bytes) {
    // MSG_NOSIGNAL is for sockets; a pipe whose reader is gone raises SIGPIPE, which the program ignores.
    return write_all(m_stdin.get(), bytes);
}

Result<int> run_process(const ProcessOptions& options) {
    return TRY(Process::start(options)).wait();
}

} // namespace quillory::base
