// The options object the program hands to WebView2: COM's rules for identity and references, and the
// strings it hands out, which the runtime frees with CoTaskMemFree.

#include "platform/win32/environment_options.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <optional>
#include <string>

using namespace quillory::platform;
using namespace quillory::platform::win32;

namespace {

// Calls a getter and takes the string it handed out, checking that COM's task allocator made it.
template <typename Getter> std::optional<std::wstring> take(Getter getter) {
    LPWSTR text = nullptr;
    if (FAILED(getter(&text)) || text == nullptr)
        return std::nullopt;
    IMalloc* allocator = nullptr;
    EXPECT_EQ(CoGetMalloc(1, &allocator), S_OK);
    EXPECT_EQ(allocator->DidAlloc(text), 1) << "not allocated with CoTaskMemAlloc";
    allocator->Release();
    std::wstring copy(text);
    CoTaskMemFree(text);
    return copy;
}

std::optional<std::wstring> arguments(ICoreWebView2EnvironmentOptions& options) {
    return take([&](LPWSTR* text) { return options.get_AdditionalBrowserArguments(text); });
}

} // namespace

TEST(EnvironmentOptions, IsOneObjectThatAnswersOnlyItsOwnInterface) {
    auto options = make_environment_options();
    ASSERT_TRUE(options);

    for (const IID* own : {&IID_IUnknown, &IID_ICoreWebView2EnvironmentOptions}) {
        void* object = nullptr;
        ASSERT_EQ(options->QueryInterface(*own, &object), S_OK);
        // The same object, whichever interface is asked for, with a reference for the asker.
        EXPECT_EQ(static_cast<IUnknown*>(object), static_cast<IUnknown*>(options.get()));
        EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);
    }
    // The newer options the runtime may look for keep their defaults: it is told there are none.
    for (const IID* newer : {&IID_ICoreWebView2EnvironmentOptions2, &IID_ICoreWebView2EnvironmentOptions3,
                             &IID_ICoreWebView2EnvironmentOptions4, &IID_ICoreWebView2EnvironmentOptions5,
                             &IID_ICoreWebView2EnvironmentOptions6, &IID_ICoreWebView2EnvironmentOptions7,
                             &IID_ICoreWebView2EnvironmentOptions8, &IID_ICoreWebView2Environment}) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(options->QueryInterface(*newer, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr) << "a refused interface must leave no pointer behind";
    }
    EXPECT_EQ(options->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(EnvironmentOptions, LivesAsLongAsItsLastReference) {
    auto options = make_environment_options();
    ICoreWebView2EnvironmentOptions* runtime_copy = options.get();
    EXPECT_EQ(runtime_copy->AddRef(), 2u);
    options.reset();
    // The runtime's reference keeps the object whole after the program let go of its own.
    EXPECT_EQ(arguments(*runtime_copy).has_value(), true);
    EXPECT_EQ(runtime_copy->Release(), 0u);
}

TEST(EnvironmentOptions, HandsOutTheStartArgumentsAndTakesReplacements) {
    auto options = make_environment_options();
    EXPECT_EQ(arguments(*options.get()), L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                                         L"--autoplay-policy=no-user-gesture-required");

    // Setting replaces; it does not append.
    ASSERT_EQ(options->put_AdditionalBrowserArguments(L"--one"), S_OK);
    ASSERT_EQ(options->put_AdditionalBrowserArguments(L"--two"), S_OK);
    EXPECT_EQ(arguments(*options.get()), L"--two");
    ASSERT_EQ(options->put_AdditionalBrowserArguments(nullptr), S_OK);
    EXPECT_EQ(arguments(*options.get()), L"");

    auto language = [&] { return take([&](LPWSTR* text) { return options->get_Language(text); }); };
    EXPECT_EQ(language(), L"") << "no language: the user's own";
    ASSERT_EQ(options->put_Language(L"de-CH"), S_OK);
    EXPECT_EQ(language(), L"de-CH");
    auto version = take([&](LPWSTR* text) { return options->get_TargetCompatibleBrowserVersion(text); });
    ASSERT_TRUE(version);
    EXPECT_FALSE(version->empty());

    BOOL single_sign_on = TRUE;
    EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on), S_OK);
    EXPECT_EQ(single_sign_on, FALSE);

    EXPECT_EQ(options->get_AdditionalBrowserArguments(nullptr), E_POINTER);
    EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), E_POINTER);
}
