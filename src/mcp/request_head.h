#pragma once

// The request line and header lines of one HTTP request, found in bytes apart from any socket. A line
// ends at a line feed, or where the input ends; it must be valid UTF-8 and counts with its trailing
// white space removed. The first empty line ends the head.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::mcp {

enum class ScanStatus { Done, NeedMore, Invalid };

struct HeadScan {
    ScanStatus status;
    std::size_t used = 0;    // Done: bytes of the head, its empty line included
    std::size_t checked = 0; // NeedMore: bytes of whole lines already checked, to resume from
};

// Looks for the end of the head in bytes, resuming after `checked` bytes of a NeedMore answer.
// at_end says no more bytes will come. Invalid when the input ends before the empty line, when a line
// is not UTF-8, or when the empty line comes first.
HeadScan scan_request_head(std::string_view bytes, std::size_t checked, bool at_end);

struct RequestHead {
    std::string method;
    std::string target; // "/" when the request line has no space
    std::string path;   // the target before its first "?"
    std::vector<std::string> header_lines;

    // The trimmed value of the first header whose name equals lower_name ignoring ASCII case; empty
    // when there is none.
    std::string header(std::string_view lower_name) const;
};

// The head of a Done scan: bytes up to its `used`.
RequestHead parse_request_head(std::string_view head);

} // namespace quillory::mcp
