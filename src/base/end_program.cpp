/*
 * Flushes the C++ streams before C's buffers, since _Exit runs no exit handlers.
 */
#include "base/end_program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quillory::base {

void end_program(int exit_code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

} // namespace quillory::base
