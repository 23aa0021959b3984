#pragma once

// A SHA-256 digest fed piece by piece, so the pack is hashed while it is written and never read back.

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace quillory_lib::tools {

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
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

} // namespace quillory_lib::tools
