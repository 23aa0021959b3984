#include "platform/win32/environment_options.h"

#include "base/text_win32.h"
#include "config/web_view.h"
#include "platform/win32/com_object.h"

#include <cstring>
#include <string>

namespace quillory::platform::win32 {

namespace {

// The runtime frees what a getter returns with CoTaskMemFree.
HRESULT copy_out(const std::wstring& value, LPWSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    // One more character than size() for the terminator: the 13 characters of "138.0.3351.48" need
    // 14 * 2 = 28 bytes.
    std::size_t bytes = (value.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // On this path *out is already null, so the caller has nothing to free.
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    // c_str() ends in a null character, so the byte count above copies the terminator too.
    std::memcpy(*out, value.c_str(), bytes);
    return S_OK;
}

// Setting a value replaces the old one; null means empty.
HRESULT copy_in(LPCWSTR value, std::wstring& into) {
    // The test comes first because building a std::wstring from a null pointer is undefined.
    into = value == nullptr ? std::wstring() : std::wstring(value);
    return S_OK;
}

class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                                                  IID_ICoreWebView2EnvironmentOptions> {
  public:
    EnvironmentOptions()
        : m_arguments(base::wide_from_utf8(config::webview2_start_arguments)),
          m_target_version(target_browser_version) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_out(m_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return copy_in(value, m_arguments);
    }
    // Empty: the system's language, as the user has set it.
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(m_language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copy_in(value, m_language); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_out(m_target_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return copy_in(value, m_target_version);
    }
    // The flag is copied by value, so there is nothing to free; only a null out pointer can make
    // this fail.
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr)
            return E_POINTER;
        *allow = m_single_sign_on;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        m_single_sign_on = allow;
        return S_OK;
    }

  private:
    std::wstring m_arguments;
    std::wstring m_language;
    std::wstring m_target_version;
    BOOL m_single_sign_on = FALSE;
};

} // namespace

// The object starts with a count of 1, which adopt takes over, so it is deleted once this owner
// and every later holder have released it.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options() {
    return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions());
}

} // namespace quillory::platform::win32
