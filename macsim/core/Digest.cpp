/*
 * Wraps an mbedtls hash context whose state is carried by ok_: the constructor sets it, a failed
 * add() clears it, and hex() clears it once the digest is taken. After that, add() does nothing
 * and hex() returns an empty string, which sameHex() never takes for a match.
 */
#include "core/Digest.h"

#include <mbedtls/md.h>

#include <cctype>

namespace macsim {

struct Digest::Context {
  mbedtls_md_context_t md;
  const mbedtls_md_info_t* info = nullptr;
};

Digest::Digest(size_t hexLength) : ctx_(std::make_unique<Context>()) {
  mbedtls_md_init(&ctx_->md);
  const mbedtls_md_type_t type = hexLength == 32   ? MBEDTLS_MD_MD5
                                 : hexLength == 40 ? MBEDTLS_MD_SHA1
                                 : hexLength == 64 ? MBEDTLS_MD_SHA256
                                                   : MBEDTLS_MD_NONE;
  // An unknown length gives no info, so ok_ stays false. The 0 passed to setup asks for a plain
  // hash without HMAC.
  const mbedtls_md_info_t* info = ctx_->info = mbedtls_md_info_from_type(type);
  ok_ = info && mbedtls_md_setup(&ctx_->md, info, 0) == 0 && mbedtls_md_starts(&ctx_->md) == 0;
}

Digest::~Digest() { mbedtls_md_free(&ctx_->md); }

void Digest::add(const void* bytes, size_t n) {
  if (ok_) ok_ = mbedtls_md_update(&ctx_->md, static_cast<const unsigned char*>(bytes), n) == 0;
}

std::string Digest::hex() {
  unsigned char out[64];
  if (!ok_ || mbedtls_md_finish(&ctx_->md, out) != 0) return {};
  ok_ = false;
  static const char* digits = "0123456789abcdef";
  std::string text;
  // Two digits a byte, high half first: 0xAB gives "ab".
  for (unsigned i = 0; i < mbedtls_md_get_size(ctx_->info); ++i) {
    text += digits[out[i] >> 4];
    text += digits[out[i] & 15];
  }
  return text;
}

std::string Digest::sha256(const std::string& text) {
  Digest d;
  d.add(text);
  return d.hex();
}

bool Digest::sameHex(const std::string& a, const std::string& b) {
  // Two empty strings are not the same digest, so a failed hash cannot match a missing one.
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace macsim
