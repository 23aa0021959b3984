/*
 * Wraps the system's text for an error number in an Error.
 */
#include "base/os_error.h"

#include <cerrno>

namespace quillory::base {

Error os_error() {
    return os_error(errno);
}

Error os_error(int error_number) {
    return Error{os_error_text(error_number)};
}

} // namespace quillory::base
