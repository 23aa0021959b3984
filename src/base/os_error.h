#pragma once

// The operating system's own text for a failed call, passed on to the user unchanged.

#include "base/result.h"

#include <string>
#include <system_error>

namespace quillory::base {

std::string os_error_text(int error_number);

// The Error for the current errno, or for the given error number.
Error os_error();
Error os_error(int error_number);

// The Error for a code a library reported (std::filesystem does): the system's text for it, chosen by
// its category. On Windows the system category holds Windows codes, the generic one error numbers.
Error os_error(const std::error_code& error);

#ifdef _WIN32
// The Error for GetLastError(), or for the given Windows or Winsock error code: FormatMessageW's text.
Error windows_error();
Error windows_error(unsigned long code);
#endif

} // namespace quillory::base
