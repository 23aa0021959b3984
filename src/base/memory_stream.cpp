/*
 * Serves reads from a list of chunks through a cursor of chunk index and offset, and keeps writes
 * in a separate list that reads never touch. Once the chunks are used up, each further read gives
 * the same ending again.
 */
#include "base/memory_stream.h"

#include <algorithm>

namespace quillory::base {

// A piece of 0 is raised to 1, since a read of nothing would look like the end of input.
MemoryStream::MemoryStream(std::string input, std::size_t piece)
    : m_chunks{std::move(input)}, m_piece(std::max<std::size_t>(piece, 1)), m_ending(Ending::EndOfInput) {}

MemoryStream::MemoryStream(std::vector<std::string> chunks, Ending ending)
    : m_chunks(std::move(chunks)), m_piece(std::numeric_limits<std::size_t>::max()), m_ending(ending) {}

Result<std::size_t> MemoryStream::read(std::span<char> into) {
    // An empty chunk would read as the end of input.
    while (m_chunk < m_chunks.size() && m_offset == m_chunks[m_chunk].size()) {
        ++m_chunk;
        m_offset = 0;
    }
    if (m_chunk == m_chunks.size()) {
        if (m_ending == Ending::Failure)
            return Error{"the read failed"};
        return std::size_t{0};
    }
    const std::string& chunk = m_chunks[m_chunk];
    // With room for 6, a piece of 4 and 10 bytes left in the chunk, this gives 4.
    const std::size_t count = std::min({into.size(), m_piece, chunk.size() - m_offset});
    std::copy_n(chunk.data() + m_offset, count, into.data());
    m_offset += count;
    m_consumed += count;
    return count;
}

Result<void> MemoryStream::write_all(std::string_view bytes) {
    m_writes.emplace_back(bytes);
    return {};
}

std::string MemoryStream::output() const {
    std::string all;
    for (const std::string& write : m_writes)
        all += write;
    return all;
}

} // namespace quillory::base
