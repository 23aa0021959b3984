/*
 * Carries strings and flags over the COM boundary: outgoing text is copied into memory the caller
 * frees, incoming text is copied into a std::wstring.
 */
#include "text.h"

#include "base/text_win32.h"

#include <objbase.h>

#include <cstring>

namespace stand_in {

HRESULT give_text(LPWSTR* out, std::wstring_view text) {
    if (out == nullptr)
        return E_POINTER;
    // The extra element is for the terminator: "abc" takes 4 wchar_t, 8 bytes on Windows.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    // A string_view need not end in a null, so the terminator is written separately.
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    *out = copy;
    return S_OK;
}

HRESULT give_flag(BOOL* out, bool value) {
    return give_value(out, value ? TRUE : FALSE);
}

std::wstring take_text(LPCWSTR text) {
    return text == nullptr ? std::wstring() : std::wstring(text);
}

std::string utf8(std::wstring_view text) {
    return quillory::base::utf8_from_wide(text);
}

std::wstring wide(std::string_view text) {
    return quillory::base::wide_from_utf8(text);
}

} // namespace stand_in
