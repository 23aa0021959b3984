#pragma once

// The pieces of a request body's framing, as functions over text: chunk-size lines and Content-Length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory::mcp {

// The bytes of the chunk-size line at the start of bytes: through its line feed, or the first budget
// bytes when the line is longer, or all bytes when the input ended (at_end). Nothing when more bytes
// are needed to tell.
std::optional<std::size_t> chunk_size_line_length(std::string_view bytes, std::size_t budget, bool at_end);

// The size on a chunk-size line: cut at ";" (extensions are ignored), trimmed, hexadecimal with one
// optional "+". Nothing when it does not parse or does not fit 64 bits.
std::optional<std::uint64_t> parse_chunk_size(std::string_view line);

// A Content-Length value: decimal with one optional "+". Nothing when it does not parse.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// Whether a Transfer-Encoding value asks for a chunked body.
bool is_chunked(std::string_view transfer_encoding);

} // namespace quillory::mcp
