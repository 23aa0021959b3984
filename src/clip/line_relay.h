#pragma once

// Reads an engine's standard output line by line, as the job thread relays it to the page.

#include <functional>
#include <string_view>

namespace quillory::clip {

// Reads the descriptor through an 8 KiB buffer and hands over each line without its line feed and one
// carriage return before it; a last line without a line feed is handed over as it is. Stops at the
// end, at a read error, or at the first line that is not valid UTF-8 (which is not handed over).
void relay_lines(int fd, const std::function<void(std::string_view line)>& on_line);

} // namespace quillory::clip
