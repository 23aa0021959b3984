#include "base/os_error.h"

#include <cerrno>
#include <cstring>

namespace quillory_lib::base {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(error_number, buffer, sizeof buffer);
}

Error os_error() {
    return os_error(errno);
}

Error os_error(int error_number) {
    return Error{os_error_text(error_number)};
}

} // namespace quillory_lib::base
