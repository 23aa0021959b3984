#pragma once

// Opening a provider's sign-in page in the user's default browser, and only such a page.

#include "platform/platform.h"
#include "url/url.h"

#include <string>

namespace quillory::login {

// https, one of the two sign-in hosts with its authorization path, no credentials and no port but
// the default one. The query and fragment are the provider's and are not looked at.
bool is_login_page(const url::Url& url);

// Null once the normalised address has gone to the browser; else the parser's text or "That is not a
// login page".
platform::Answer login_open(platform::Platform& platform, const std::string& address);

} // namespace quillory::login
