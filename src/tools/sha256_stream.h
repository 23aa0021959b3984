#pragma once

// A SHA-256 digest fed piece by piece, so the pack is hashed while it is written and never read back.

#include <memory>
#include <string>
#include <string_view>

namespace quillory::tools {

class Sha256Stream {
  public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view bytes);

    // 64 lowercase hexadecimal characters. Ends the stream.
    std::string finish_hex();

  private:
    // OpenSSL's digest context; BCrypt's hash on Windows.
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quillory::tools
