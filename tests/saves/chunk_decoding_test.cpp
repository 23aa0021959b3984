#include "base/base64.h"
#include "saves/chunk_decoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillory;
using namespace quillory::saves;

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string bytes;
    for (const auto& part : parts)
        bytes += part;
    return bytes;
}

// Large enough to be decoded in parts on a machine with several processors.
std::string large_bytes() {
    std::mt19937 random(3);
    std::string bytes(1536 * 1024 + 2, '\0'); // padding at the end
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

} // namespace

TEST(ChunkDecoding, LargeChunksDecodeAsAWhole) {
    for (const std::string& bytes : {std::string("small"), std::string(), large_bytes()}) {
        auto parts = decode_chunk(base::base64_encode(bytes));
        ASSERT_TRUE(parts.has_value()) << bytes.size();
        EXPECT_EQ(joined(*parts), bytes) << bytes.size();
    }
}

TEST(ChunkDecoding, AFaultAnywhereRefusesTheWholeChunk) {
    const auto text = base::base64_encode(large_bytes());
    std::vector<std::size_t> positions{0, text.size() - 4};
    // Padding where a part could end must not pass as the end of the text, for any number of parts.
    for (std::size_t count = 2; count <= 4; ++count) {
        for (std::size_t k = 1; k < count; ++k) {
            std::size_t boundary = text.size() * k / count / 4 * 4;
            for (std::size_t at = boundary - 4; at <= boundary + 4; at += 4)
                positions.push_back(at);
        }
    }
    for (auto at : positions) {
        for (const char* group : {"AA==", "AAA=", "AA*A"}) {
            auto damaged = text;
            damaged.replace(at, 4, group);
            EXPECT_EQ(decode_chunk(damaged).has_value(), base::base64_decode(damaged).has_value())
                << group << " at " << at;
        }
    }
    EXPECT_FALSE(decode_chunk(text.substr(1)).has_value());
}
