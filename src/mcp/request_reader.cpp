/*
 * Pulls one request out of a byte stream, head first and body second, through one shared buffer.
 * Reading the head may bring in bytes of the body; the body readers take those before asking the
 * stream for more. Used bytes are only skipped at first and are erased by the next fill, so a view
 * of the buffer must not be kept across a fill.
 */
#include "mcp/request_reader.h"

#include "mcp/request_body.h"
#include "mcp/text_rules.h"

namespace quillory::mcp {

base::Result<std::size_t> RequestReader::fill(std::size_t size) {
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    std::size_t before = m_buffer.size();
    m_buffer.resize(before + size);
    auto count = m_stream.read(std::span<char>(m_buffer.data() + before, size));
    // Cut back to what arrived, so a short or failed read leaves no filler bytes behind.
    m_buffer.resize(before + (count ? *count : 0));
    return count;
}

void RequestReader::consume(std::size_t count) {
    // Erases nothing, because read_head still parses the head's bytes after consuming them.
    m_start += count;
}

std::optional<RequestHead> RequestReader::read_head() {
    std::size_t checked = 0;
    for (;;) {
        // Each read is capped at the room left, so this cannot wrap. Once the budget is used up,
        // the scan runs with at_end set, which rules out NeedMore and ends the loop.
        std::size_t room = m_limits.head_budget - m_buffer.size();
        bool at_end = room == 0;
        if (!at_end) {
            auto count = fill(std::min(room, m_limits.read_buffer));
            if (!count)
                return std::nullopt;
            at_end = *count == 0;
        }
        HeadScan scan = scan_request_head(m_buffer, checked, at_end);
        if (scan.status == ScanStatus::Invalid)
            return std::nullopt;
        if (scan.status == ScanStatus::Done) {
            consume(scan.used);
            return parse_request_head(std::string_view(m_buffer).substr(0, scan.used));
        }
        checked = scan.checked;
    }
}

base::Result<void> RequestReader::read_exact(std::size_t count, std::string& out) {
    std::size_t from_buffer = std::min(count, buffered().size());
    out.append(buffered().substr(0, from_buffer));
    consume(from_buffer);
    // out may hold earlier chunks. With 100 bytes there, count 50 and 20 buffered, have is 120 and
    // want is 150.
    std::size_t have = out.size();
    std::size_t want = have + (count - from_buffer);
    out.resize(want);
    while (have < want) {
        std::size_t got = TRY(m_stream.read(std::span<char>(out.data() + have, want - have)));
        if (got == 0)
            return base::Error{"the body ended early"};
        have += got;
    }
    return {};
}

RequestBody RequestReader::read_body(const RequestHead& head) {
    // The client may hold its body back until this line arrives, so it is written before any body
    // read.
    if (equals_ignoring_ascii_case(head.header("expect"), "100-continue") &&
        !m_stream.write_all("HTTP/1.1 100 Continue\r\n\r\n"))
        return {RequestBody::Outcome::Close};
    if (is_chunked(head.header("transfer-encoding")))
        return read_chunked();
    return read_counted(head);
}

RequestBody RequestReader::read_counted(const RequestHead& head) {
    std::optional<std::uint64_t> length = parse_content_length(head.header("content-length"));
    if (!length)
        return {RequestBody::Outcome::Read};
    // Checked before reserve, so a huge announced length allocates nothing.
    if (*length > m_limits.max_body)
        return {RequestBody::Outcome::TooLarge};
    RequestBody body{RequestBody::Outcome::Read};
    body.bytes.reserve(*length);
    if (!read_exact(*length, body.bytes))
        return {RequestBody::Outcome::Close};
    return body;
}

RequestBody RequestReader::read_chunked() {
    RequestBody body{RequestBody::Outcome::Read};
    for (;;) {
        std::optional<std::size_t> line_length;
        bool at_end = false;
        while (!(line_length = chunk_size_line_length(buffered(), m_limits.chunk_line_budget, at_end))) {
            auto count = fill(m_limits.read_buffer);
            if (!count)
                return {RequestBody::Outcome::Close};
            at_end = *count == 0;
        }
        std::optional<std::uint64_t> size = parse_chunk_size(buffered().substr(0, *line_length));
        consume(*line_length);
        if (!size)
            return {RequestBody::Outcome::Close};
        if (*size == 0)
            return body;
        // Comparing with the space left avoids a sum that could overflow. With a limit of 4194304
        // and 4194000 bytes held, a chunk of 304 passes and 305 does not.
        if (*size > m_limits.max_body - body.bytes.size())
            return {RequestBody::Outcome::TooLarge};
        std::string line_end;
        if (!read_exact(*size, body.bytes) || !read_exact(2, line_end))
            return {RequestBody::Outcome::Close};
    }
}

} // namespace quillory::mcp
