/*
 * Computes the pack's digest with Windows' BCrypt. The constructor creates one hash, update feeds
 * it, and finish_hex ends it, so no update may follow.
 */
#include "tools/sha256_stream.h"

#include "base/hex_text.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

namespace quillory::tools {

struct Sha256Stream::State {
    ~State() {
        // The hash goes before the provider it was created from.
        if (hash != nullptr)
            ::BCryptDestroyHash(hash);
        if (algorithm != nullptr)
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>()) {
    // Only a system out of memory fails here, and the program cannot go on without memory.
    if (!BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0)))
        std::abort();
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes) {
    // BCrypt takes a non-const pointer for input it only reads. The size is narrowed to 32 bits,
    // so one piece must stay below 4 GiB.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    ::BCryptHashData(m_state->hash, data, static_cast<ULONG>(bytes.size()), 0);
}

std::string Sha256Stream::finish_hex() {
    // BCryptFinishHash wants exactly the hash length: 256 bits are 32 bytes.
    unsigned char digest[32];
    ::BCryptFinishHash(m_state->hash, digest, sizeof digest, 0);
    return base::lower_hex(digest);
}

} // namespace quillory::tools
