#pragma once

// The last step of every run: the process ends at once with its exit code, once the standard streams
// are written out. Feature threads may still be running, so no destructor runs under them.

namespace quillory::base {

[[noreturn]] void end_program(int exit_code);

} // namespace quillory::base
