#pragma once

// Opens an address in the user's default browser: rundll32 runs url.dll's FileProtocolHandler with it,
// which hands it to the shell. FileProtocolHandler opens whatever it is given, a local program or
// document too, and reads the rest of its command line as the address; so only an https address goes,
// written as the URL parser serialises it, which percent-encodes every space and quote and makes it one
// token that cannot carry more arguments.

#include <filesystem>
#include <optional>
#include <string>

namespace quillory::platform::win32 {

// The arguments for rundll32, or nothing for an address that is not https.
std::optional<std::wstring> hand_off_arguments(const std::string& url);

// Any thread. Does not wait; an address refused or a failure to start does nothing.
void hand_off_to_browser(const std::filesystem::path& rundll32, const std::string& url);

} // namespace quillory::platform::win32
