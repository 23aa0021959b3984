#pragma once

// A byte stream over bytes in memory, for feeding the servers' parsers in tests and fuzzers the way a
// socket would: the input in reads of limited size, then the end of input or a failed read. Every
// write is kept on its own.

#include "base/byte_stream.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace quillory::base {

class MemoryStream final : public ByteStream {
  public:
    // What comes after the input.
    enum class Ending { EndOfInput, Failure };

    // The input in reads of at most piece bytes each.
    explicit MemoryStream(std::string input, std::size_t piece = std::numeric_limits<std::size_t>::max());
    // Each chunk in reads of its own (one read never spans two chunks), then the ending.
    explicit MemoryStream(std::vector<std::string> chunks, Ending ending = Ending::EndOfInput);

    Result<std::size_t> read(std::span<char> into) override;
    Result<void> write_all(std::string_view bytes) override;

    // Bytes handed out by reads so far.
    std::size_t consumed() const { return m_consumed; }
    const std::vector<std::string>& writes() const { return m_writes; }
    // All writes joined.
    std::string output() const;

  private:
    std::vector<std::string> m_chunks;
    std::size_t m_piece;
    Ending m_ending;
    std::size_t m_chunk = 0;  // the chunk reads come from
    std::size_t m_offset = 0; // within it
    std::size_t m_consumed = 0;
    std::vector<std::string> m_writes;
};

} // namespace quillory::base
