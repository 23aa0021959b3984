#include "saves/chunk_decoding.h"

#include "base/base64.h"

#include <algorithm>
#include <thread>

namespace quillory::saves {

namespace {

// Below this a second thread costs more than it saves.
constexpr std::size_t smallest_part = 512 * 1024;
constexpr std::size_t most_threads = 4;

} // namespace

std::optional<std::vector<std::string>> decode_chunk(std::string_view text) {
    std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most_threads);
    std::size_t count = std::clamp<std::size_t>(text.size() / smallest_part, 1, threads);
    if (count == 1 || text.size() % 4 != 0) {
        auto bytes = base::base64_decode(text);
        if (!bytes)
            return std::nullopt;
        return std::vector<std::string>{std::move(*bytes)};
    }
    // Parts are whole groups of four characters; only the last may end in padding, or "=" inside the
    // text would pass as the end of a part.
    std::size_t part_size = (text.size() / count + 3) / 4 * 4;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < text.size(); start += part_size)
        parts.push_back(text.substr(start, part_size));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].back() == '=')
            return std::nullopt;
    }
    std::vector<std::optional<std::string>> decoded(parts.size());
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 1; i < parts.size(); ++i)
            workers.emplace_back([&, i] { decoded[i] = base::base64_decode(parts[i]); });
        decoded[0] = base::base64_decode(parts[0]);
    }
    std::vector<std::string> bytes;
    for (auto& part : decoded) {
        if (!part)
            return std::nullopt;
        bytes.push_back(std::move(*part));
    }
    return bytes;
}

} // namespace quillory::saves
