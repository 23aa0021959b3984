#pragma once

// Strings across the interfaces: out-parameters are the caller's, allocated with CoTaskMemAlloc.

#include <windows.h>

#include <string>
#include <string_view>

namespace stand_in {

HRESULT give_text(LPWSTR* out, std::wstring_view text);
HRESULT give_flag(BOOL* out, bool value);
template <typename T> HRESULT give_value(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}
// An in-parameter: a null pointer reads as empty.
std::wstring take_text(LPCWSTR text);
std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

} // namespace stand_in
