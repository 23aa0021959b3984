/*
 * Cuts a byte stream into lines and passes each to a callback on the calling thread. Whole lines
 * go straight from the read buffer; one split across reads is first put together in pending. The
 * callback's view points into one of these two, so it must not be kept after the call.
 */
#include "clip/line_relay.h"

#include "base/utf8.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace quillory::clip {

namespace {

constexpr std::size_t read_buffer_size = 8 * 1024;

// False when the line is not UTF-8 and the relay must stop.
bool deliver(std::string_view line, bool ended_by_line_feed,
             const std::function<void(std::string_view line)>& on_line) {
    if (ended_by_line_feed && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!base::is_valid_utf8(line))
        return false;
    on_line(line);
    return true;
}

} // namespace

void relay_lines(int fd, const std::function<void(std::string_view line)>& on_line) {
    char buffer[read_buffer_size];
    std::string pending; // the start of a line that a previous read left unfinished
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; try again.
        if (got < 0 && errno == EINTR)
            continue;
        // An unfinished line in pending is dropped here, whereas the end of input below still
        // delivers it.
        if (got < 0)
            return;
        if (got == 0)
            break;
        std::string_view chunk(buffer, static_cast<std::size_t>(got));
        for (auto line_feed = chunk.find('\n'); line_feed != std::string_view::npos;
             line_feed = chunk.find('\n')) {
            bool relayed;
            if (pending.empty()) {
                relayed = deliver(chunk.substr(0, line_feed), true, on_line);
            } else {
                pending.append(chunk.substr(0, line_feed));
                relayed = deliver(pending, true, on_line);
                pending.clear();
            }
            if (!relayed)
                return;
            chunk.remove_prefix(line_feed + 1);
        }
        // Reads of "ab\ncd" and "e\n" deliver "ab", keep "cd", then deliver "cde".
        pending.append(chunk);
    }
    if (!pending.empty())
        deliver(pending, false, on_line);
}

} // namespace quillory::clip
