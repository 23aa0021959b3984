#include "base/os_error.h"

#include <cstring>

namespace quillory::base {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(error_number, buffer, sizeof buffer);
}

Error os_error(const std::error_code& error) {
    // Here the system's codes are error numbers, as the generic ones are.
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return os_error(error.value());
    return Error{error.message()};
}

} // namespace quillory::base
