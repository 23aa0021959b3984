#include "base/os_error.h"

#include "base/text_win32.h"

#include <cstring>
#include <windows.h>

namespace quillory::base {

std::string os_error_text(int error_number) {
    // The C runtime has no text of its own for a time-out; Winsock's is the system's word for it.
    if (error_number == ETIMEDOUT)
        return windows_error(WSAETIMEDOUT).text;
    char buffer[256];
    if (strerror_s(buffer, sizeof buffer, error_number) != 0)
        return "Unknown error " + std::to_string(error_number);
    return buffer;
}

Error os_error(const std::error_code& error) {
    if (error.category() == std::system_category())
        return windows_error(static_cast<unsigned long>(error.value()));
    if (error.category() == std::generic_category())
        return os_error(error.value());
    return Error{error.message()};
}

Error windows_error() {
    return windows_error(::GetLastError());
}

Error windows_error(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return Error{"Windows error " + std::to_string(code)};
    std::wstring_view message(text, length);
    // The system's texts end with a line break, which no other error text here carries.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.remove_suffix(1);
    std::string utf8 = utf8_from_wide(message);
    ::LocalFree(text);
    return Error{std::move(utf8)};
}

} // namespace quillory::base
