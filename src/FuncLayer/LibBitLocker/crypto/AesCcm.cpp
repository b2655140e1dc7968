/*
 * Seals and opens small buffers with AES-256-CCM through Mbed TLS. Both functions check the sizes
 * first, then key a context of their own for the one call, so calls share no state. Decryption
 * hands its output over only after the tag has matched.
 */
#include "FuncLayer/LibBitLocker/crypto/AesCcm.h"

#include <mbedtls/ccm.h>

namespace bitlocker {

namespace {
// Ties the library context to a scope, so that each early return frees it. Copying is disabled
// because two copies would free the same cipher state.
class CcmContext {
 public:
  CcmContext() { mbedtls_ccm_init(&ctx_); }
  ~CcmContext() { mbedtls_ccm_free(&ctx_); }
  CcmContext(const CcmContext&) = delete;
  CcmContext& operator=(const CcmContext&) = delete;
  // Reads 256 bits from the vector without checking its length; both callers have made sure of 32
  // bytes.
  bool setKey(const std::vector<uint8_t>& key) {
    return mbedtls_ccm_setkey(&ctx_, MBEDTLS_CIPHER_ID_AES, key.data(), 256) == 0;
  }
  mbedtls_ccm_context* get() { return &ctx_; }

 private:
  mbedtls_ccm_context ctx_;
};
}  // namespace

bool ccm_decrypt_aes(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& nonce,
                     const std::vector<uint8_t>& key, const std::vector<uint8_t>& ciphertext,
                     std::vector<uint8_t>& plaintext, const std::vector<uint8_t>& aad) {
  // Cleared before the inputs are read, so the output must not be the same vector as one of them.
  plaintext.clear();
  if (mac.size() != 16 || nonce.size() != 12 || key.size() != 32 || ciphertext.empty()) return false;
  CcmContext ctx;
  if (!ctx.setKey(key)) return false;
  // A separate buffer keeps unauthenticated bytes from the caller when the tag is wrong.
  std::vector<uint8_t> out(ciphertext.size());
  if (mbedtls_ccm_auth_decrypt(ctx.get(), ciphertext.size(), nonce.data(), nonce.size(), aad.data(), aad.size(),
                               ciphertext.data(), out.data(), mac.data(), mac.size()) != 0) {
    return false;
  }
  plaintext = std::move(out);
  return true;
}

// CCM requires that a nonce is never used twice with one key, and choosing it is left to the
// caller. The outputs stay untouched when a size is wrong, but are resized before the encryption
// itself runs.
bool ccm_encrypt_aes(const std::vector<uint8_t>& nonce, const std::vector<uint8_t>& key,
                     const std::vector<uint8_t>& plaintext, std::vector<uint8_t>& ciphertext,
                     std::vector<uint8_t>& tag, const std::vector<uint8_t>& aad) {
  if (nonce.size() != 12 || key.size() != 32 || plaintext.empty()) return false;
  CcmContext ctx;
  if (!ctx.setKey(key)) return false;
  ciphertext.assign(plaintext.size(), 0);
  tag.assign(16, 0);
  return mbedtls_ccm_encrypt_and_tag(ctx.get(), plaintext.size(), nonce.data(), nonce.size(), aad.data(),
                                     aad.size(), plaintext.data(), ciphertext.data(), tag.data(), tag.size()) == 0;
}

}  // namespace bitlocker
