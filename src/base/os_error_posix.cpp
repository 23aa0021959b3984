#include "base/os_error.h"

#include <cstring>

namespace quillory_lib::base {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(error_number, buffer, sizeof buffer);
}

} // namespace quillory_lib::base
