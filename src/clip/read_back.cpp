#include "clip/read_back.h"

#include "base/base64.h"
#include "base/files.h"
#include "base/paths.h"
#include "clip/clip_folders.h"

#include <array>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace quillory::clip {

namespace {

const base::Error gone{"that clip is gone. Find the clips again"};

// Reading 3 MiB out of the page cache costs as much as encoding it, and both are bound by memory
// speed, so a chunk is done in slices side by side, each read and encoded a piece at a time through a
// buffer small enough to stay in the processor's cache. Slices and pieces are whole 3-byte groups, so
// their texts join without padding between them.
constexpr std::size_t slice_count = 4;
constexpr std::size_t slice_size = read_chunk_size / slice_count;
constexpr std::size_t piece_size = 3 * 65536;
static_assert(slice_size % piece_size == 0 && slice_size * slice_count == read_chunk_size);

using PieceBuffers = std::array<std::unique_ptr<char[]>, slice_count>;

// Each worker thread keeps its buffers, so a read does not pay for fresh memory every time.
PieceBuffers& piece_buffers() {
    thread_local PieceBuffers buffers = [] {
        PieceBuffers made;
        for (auto& buffer : made)
            buffer.reset(new char[piece_size]);
        return made;
    }();
    return buffers;
}

struct SliceRead {
    std::size_t got = 0;
    std::optional<base::Error> error;
};

// Reads and encodes up to one slice from the file offset; fewer bytes only at the end of the file.
SliceRead read_slice(int fd, std::uint64_t offset, char* buffer, char* text) {
    SliceRead slice;
    while (slice.got < slice_size) {
        std::size_t piece = 0;
        while (piece < piece_size) {
            auto got = base::read_at(fd, {buffer + piece, piece_size - piece}, offset + slice.got + piece);
            if (!got) {
                slice.error = got.error();
                return slice;
            }
            if (*got == 0)
                break;
            piece += *got;
        }
        base::base64_encode_to({buffer, piece}, text + slice.got / 3 * 4);
        slice.got += piece;
        if (piece < piece_size)
            break;
    }
    return slice;
}

base::Result<std::string> read_and_encode(int fd, std::uint64_t offset) {
    auto& buffers = piece_buffers();
    std::string text(base::base64_encoded_size(read_chunk_size), '\0');
    std::array<SliceRead, slice_count> slices;
    auto read = [&](std::size_t i) {
        slices[i] =
            read_slice(fd, offset + i * slice_size, buffers[i].get(), text.data() + i * slice_size / 3 * 4);
    };
    std::array<std::thread, slice_count - 1> helpers;
    for (std::size_t i = 1; i < slice_count; ++i)
        helpers[i - 1] = std::thread(read, i);
    read(0);
    for (auto& helper : helpers)
        helper.join();

    // The chunk ends with the first slice that came up short.
    std::size_t filled = 0;
    for (const auto& slice : slices) {
        if (slice.error)
            return *slice.error;
        filled += slice.got;
        if (slice.got < slice_size)
            break;
    }
    text.resize(base::base64_encoded_size(filled));
    return text;
}

bool plain_components(const std::filesystem::path& relative) {
    if (relative.empty() || relative.has_root_path())
        return false;
    for (const auto& part : relative) {
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

} // namespace

base::Result<std::string> read_chunk(std::string_view job, std::string_view file, std::uint64_t offset) {
    const std::filesystem::path folder = TRY(job_folder(job));
    const std::filesystem::path relative = base::path_from_utf8(file);
    if (!plain_components(relative))
        return gone;
    std::error_code error;
    auto canonical_folder = std::filesystem::canonical(folder, error);
    if (error)
        return gone;
    auto canonical_file = std::filesystem::canonical(folder / relative, error);
    if (error || !lies_inside(canonical_file, canonical_folder) ||
        !std::filesystem::is_regular_file(canonical_file, error))
        return gone;

    base::UniqueFd input = TRY(base::open_file(canonical_file, base::FileMode::Read));
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::string(); // past the end of any file
    return read_and_encode(input.get(), offset);
}

} // namespace quillory::clip
