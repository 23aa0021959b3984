/*
 * Computes the pack's digest with OpenSSL. The constructor leaves the context ready, update may
 * then run as often as needed, and finish_hex comes once, last.
 */
#include "tools/sha256_stream.h"

#include "base/hex_text.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace quillory::tools {

struct Sha256Stream::State {
    State() : context(EVP_MD_CTX_new()) {}
    ~State() { EVP_MD_CTX_free(context); }
    EVP_MD_CTX* context;
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>()) {
    // Only an out-of-memory OpenSSL fails here, and the program cannot go on without memory.
    if (m_state->context == nullptr || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        std::abort();
}

// Defined here, where State is complete; unique_ptr cannot delete a type that is only declared.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes) {
    EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

std::string Sha256Stream::finish_hex() {
    // Room for OpenSSL's largest digest; length cuts it to the 32 bytes of SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &length);
    return base::lower_hex({digest, length});
}

} // namespace quillory::tools
