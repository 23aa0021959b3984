/*
 * Finds where a request's head ends, then splits it into the request line and header lines. The
 * scan checks whole lines and answers the offset of the first unfinished one, so the caller can
 * resume there with more bytes. Parsing relies on a finished scan for valid UTF-8, which trimming
 * needs.
 */
#include "mcp/request_head.h"

#include "base/utf8.h"
#include "mcp/text_rules.h"

namespace quillory::mcp {

HeadScan scan_request_head(std::string_view bytes, std::size_t checked, bool at_end) {
    std::size_t start = checked;
    for (;;) {
        std::size_t feed = bytes.find('\n', start);
        if (feed == std::string_view::npos && !at_end)
            return {ScanStatus::NeedMore, 0, start};
        std::size_t end = feed == std::string_view::npos ? bytes.size() : feed + 1;
        std::string_view line = bytes.substr(start, end - start);
        // The line is empty only when the input ended right after a line feed, or held nothing.
        if (line.empty() || !base::is_valid_utf8(line))
            return {ScanStatus::Invalid};
        // In "GET / HTTP/1.1\r\n\r\n" the second line starts at 16 and trims to nothing, so the
        // head is 18 bytes.
        if (trim_end(line).empty())
            return start == 0 ? HeadScan{ScanStatus::Invalid} : HeadScan{ScanStatus::Done, end};
        if (feed == std::string_view::npos)
            return {ScanStatus::Invalid}; // the input ended inside the head
        start = end;
    }
}

RequestHead parse_request_head(std::string_view head) {
    RequestHead parsed;
    bool first = true;
    while (!head.empty()) {
        std::size_t feed = head.find('\n');
        std::size_t end = feed == std::string_view::npos ? head.size() : feed + 1;
        std::string_view line = trim_end(head.substr(0, end));
        head.remove_prefix(end);
        if (line.empty())
            break;
        if (!first) {
            parsed.header_lines.emplace_back(line);
            continue;
        }
        first = false;
        std::size_t space = line.find(' ');
        parsed.method = line.substr(0, space);
        if (space == std::string_view::npos) {
            parsed.target = "/";
        } else {
            std::string_view rest = line.substr(space + 1);
            parsed.target = rest.substr(0, rest.find(' '));
        }
        // For "GET /mcp?x=1 HTTP/1.1" the target is "/mcp?x=1" and the path "/mcp".
        parsed.path = parsed.target.substr(0, parsed.target.find('?'));
    }
    return parsed;
}

std::string RequestHead::header(std::string_view lower_name) const {
    for (const std::string& line : header_lines) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string_view view(line);
        // Only the first colon splits the line, so a value may hold colons itself.
        if (equals_ignoring_ascii_case(trim(view.substr(0, colon)), lower_name))
            return std::string(trim(view.substr(colon + 1)));
    }
    return {};
}

} // namespace quillory::mcp
