#include "login/login_open.h"

#include "config/settings.h"

namespace quillory::login {

namespace {

struct LoginPage {
    std::string_view host;
    std::string_view path;
};

constexpr LoginPage login_pages[] = {
    {config::apple_signin_host, "/auth/authorize"},
    {config::google_signin_host, "/o/oauth2/v2/auth"},
};

} // namespace

bool is_login_page(const url::Url& url) {
    // Only scheme, host and path decide; the query and fragment are the provider's business.
    if (url.scheme != "https")
        return false;
    for (const auto& page : login_pages) {
        if (url.host == page.host && url.pathname() == page.path)
            return true;
    }
    return false;
}

platform::Answer login_open(platform::Platform& platform, const std::string& address) {
    const url::Url url = TRY(url::parse_url(address));
    if (!is_login_page(url))
        return base::Error{"That is not a login page"};
    // The page asks from a click: what proves that click is kept for when the ticket arrives.
    if (auto window = platform.find_window("main"))
        window->remember_user_action();
    platform.open_in_browser(url.href());
    return nullptr;
}

} // namespace quillory::login
