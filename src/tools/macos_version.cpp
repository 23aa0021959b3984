/*
 * Runs sw_vers, collects its output and compares the number before the first dot with the lowest
 * supported major version. Reading and judging are separate, so the judgement works on any text.
 */
#include "tools/macos_version.h"

#include "base/process.h"

#include <cerrno>
#include <limits>
#include <optional>
#include <unistd.h>

namespace quillory::tools {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Digits with an optional leading "+", nothing else, and small enough to hold.
std::optional<unsigned long long> read_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        unsigned digit = static_cast<unsigned>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With a 64-bit
        // maximum of 18446744073709551615, a value of 1844674407370955161 may still take the digit
        // 5 but not 6.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::string read_product_version(const std::filesystem::path& sw_vers) {
    auto process = base::Process::start({sw_vers, {"-productVersion"}, false, true, {}});
    if (!process)
        return {};
    std::string output;
    char buffer[512];
    for (;;) {
        // One read may return only part of the output, so reading goes on until the end. An
        // interrupted read is tried again; another error ends the loop and keeps what has arrived.
        ssize_t got = ::read(process->stdout_fd(), buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    process->close_stdout();
    (void)process->wait();
    return output;
}

bool macos_too_old(std::string_view product_version) {
    auto text = trimmed(product_version);
    // "14.7" gives 14 and counts as too old, "15.1" gives 15 and does not. Without a dot the whole
    // text is read as the number.
    auto major = read_unsigned(text.substr(0, text.find('.')));
    return major && *major < lowest_macos_major;
}

} // namespace quillory::tools
