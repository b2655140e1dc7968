/*
 * Transforms independent 16-byte AES blocks in place under a key schedule that Mbed TLS has
 * already set up. crypt_ecb asks accelerated() for the path: rounds() drives the AES instructions
 * over the schedule directly, and oneByOne() makes one library call per block. Both paths only
 * read the context, so the schedule's direction has to match the mode beforehand.
 */
#include "FuncLayer/LibBitLocker/crypto/AesBlocks.h"

#include <mbedtls/aesni.h>

#if defined(__x86_64__) && defined(MBEDTLS_AESNI_C)
#include <immintrin.h>
#define VC_AES_BLOCKS 1
#endif

namespace bitlocker::aes_blocks {

namespace {
// Stops at the first block the library refuses; the blocks before it are already transformed in
// place.
bool oneByOne(const mbedtls_aes_context& ctx, int mode, uint8_t* data, size_t count) {
  auto* aes = const_cast<mbedtls_aes_context*>(&ctx);
  for (size_t i = 0; i < count; ++i) {
    if (mbedtls_aes_crypt_ecb(aes, mode, data + 16 * i, data + 16 * i) != 0) return false;
  }
  return true;
}

#ifdef VC_AES_BLOCKS
// Eight blocks in flight hide the latency of each round instruction.
template <bool Decrypt>
__attribute__((target("aes,sse2"))) void rounds(const mbedtls_aes_context& ctx, uint8_t* data, size_t count) {
  const int nr = ctx.nr;
  __m128i rk[15];
  // A schedule set for decryption already holds its keys in the order and form the decrypt
  // instructions need, so both directions walk from rk[0] up to rk[nr].
  for (int r = 0; r <= nr; ++r) rk[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ctx.rk) + r);
  auto* blocks = reinterpret_cast<__m128i*>(data);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i b[8];
    for (int k = 0; k < 8; ++k) b[k] = _mm_xor_si128(_mm_loadu_si128(blocks + i + k), rk[0]);
    for (int r = 1; r < nr; ++r) {
      for (int k = 0; k < 8; ++k) b[k] = Decrypt ? _mm_aesdec_si128(b[k], rk[r]) : _mm_aesenc_si128(b[k], rk[r]);
    }
    for (int k = 0; k < 8; ++k) {
      b[k] = Decrypt ? _mm_aesdeclast_si128(b[k], rk[nr]) : _mm_aesenclast_si128(b[k], rk[nr]);
      _mm_storeu_si128(blocks + i + k, b[k]);
    }
  }
  // The remainder below eight: 35 blocks make four groups of eight, and blocks 32 to 34 are done
  // here.
  for (; i < count; ++i) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(blocks + i), rk[0]);
    for (int r = 1; r < nr; ++r) b = Decrypt ? _mm_aesdec_si128(b, rk[r]) : _mm_aesenc_si128(b, rk[r]);
    b = Decrypt ? _mm_aesdeclast_si128(b, rk[nr]) : _mm_aesenclast_si128(b, rk[nr]);
    _mm_storeu_si128(blocks + i, b);
  }
}
#endif
}  // namespace

bool accelerated() {
#ifdef VC_AES_BLOCKS
  // Mbed TLS lays its schedules out for these instructions exactly when it
  // uses them itself.
  static const bool yes = mbedtls_aesni_has_support(MBEDTLS_AESNI_AES) != 0;
  return yes;
#else
  return false;
#endif
}

bool crypt_ecb(const mbedtls_aes_context& ctx, int mode, uint8_t* data, size_t count) {
#ifdef VC_AES_BLOCKS
  // The bound on nr also protects rounds(), whose array holds 15 keys, enough for the 14 rounds of
  // AES-256 plus the initial one.
  if (accelerated() && ctx.nr >= 10 && ctx.nr <= 14) {
    if (mode == MBEDTLS_AES_DECRYPT) {
      rounds<true>(ctx, data, count);
    } else {
      rounds<false>(ctx, data, count);
    }
    return true;
  }
#endif
  return oneByOne(ctx, mode, data, count);
}

}  // namespace bitlocker::aes_blocks
