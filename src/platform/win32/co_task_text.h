#pragma once

// Strings that WebView2 hands out are the caller's, allocated with CoTaskMemAlloc.

#include <objbase.h>

#include <optional>
#include <string>

namespace quillory::platform::win32 {

// Calls a getter of the form HRESULT(LPWSTR*), frees what it gave and answers the text; nothing when
// the call fails or gives no text.
template <typename Getter> std::optional<std::wstring> co_task_text(Getter getter) {
    LPWSTR text = nullptr;
    HRESULT result = getter(&text);
    std::optional<std::wstring> copy;
    if (SUCCEEDED(result) && text != nullptr)
        copy.emplace(text);
    CoTaskMemFree(text);
    return copy;
}

} // namespace quillory::platform::win32
