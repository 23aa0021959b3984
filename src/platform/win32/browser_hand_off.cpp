/*
 * Parses the address and starts rundll32 on the parser's serialised form, not on the caller's raw
 * text.
 */
#include "platform/win32/browser_hand_off.h"

#include "base/text_win32.h"
#include "platform/win32/detached_process.h"
#include "url/url.h"

namespace quillory::platform::win32 {

std::optional<std::wstring> hand_off_arguments(const std::string& url) {
    auto parsed = url::parse_url(url);
    if (!parsed || parsed->scheme != "https")
        return std::nullopt;
    // The space ends rundll32's DLL-and-function token; what follows reaches the handler as its
    // argument.
    return L"url.dll,FileProtocolHandler " + base::wide_from_utf8(parsed->href());
}

void hand_off_to_browser(const std::filesystem::path& rundll32, const std::string& url) {
    if (auto arguments = hand_off_arguments(url))
        (void)start_detached(rundll32, *arguments);
}

} // namespace quillory::platform::win32
