#include "FuncLayer/LibDiskWiper/WipeStream.h"

#include <mbedtls/aes.h>
#include <mbedtls/version.h>
#include <sys/random.h>

#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) && MBEDTLS_VERSION_NUMBER < 0x03000000
#include <immintrin.h>
#define VC_WIPE_AESNI 1
#endif

namespace {

void counterBlock(uint64_t block, unsigned char counter[16]) {
  std::memset(counter, 0, 8);
  for (int i = 15; i >= 8; --i, block >>= 8) counter[i] = static_cast<unsigned char>(block & 0xFF);
}

#ifdef VC_WIPE_AESNI
// The library's AES instructions take one block per call and wait for each
// block's ten rounds; eight counter blocks side by side keep the CPU's AES
// unit busy (several times the speed), with the library's round keys.
__attribute__((target("aes,sse2"))) void ctrEightWide(const unsigned char* roundKeys, uint64_t block, uint8_t* out,
                                                      size_t blocks) {
  __m128i k[11];
  for (int r = 0; r < 11; ++r) k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 16 * r));
  auto counter = [](uint64_t b) { return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(b)), 0); };
  for (; blocks >= 8; blocks -= 8, block += 8, out += 128) {
    // Unrolled, so the eight blocks stay in registers.
    __m128i x[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(counter(block + i), k[0]);
#pragma GCC unroll 9
    for (int r = 1; r < 10; ++r)
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) x[i] = _mm_aesenc_si128(x[i], k[r]);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_aesenclast_si128(x[i], k[10]));
  }
  for (; blocks > 0; --blocks, ++block, out += 16) {
    __m128i x = _mm_xor_si128(counter(block), k[0]);
    for (int r = 1; r < 10; ++r) x = _mm_aesenc_si128(x, k[r]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_aesenclast_si128(x, k[10]));
  }
}
#endif

}  // namespace

// Counter mode over zeros is the cipher of the counter blocks themselves, so
// each block is its counter encrypted (faster than the library's own counter
// mode, which also XORs the input byte by byte).
void WipeStream::Fill(uint64_t offset, uint8_t* out, size_t length) const {
  mbedtls_aes_context ctx;
  mbedtls_aes_init(&ctx);
  mbedtls_aes_setkey_enc(&ctx, key_.data(), 128);
  uint64_t block = offset / 16;
  size_t at = 0;
  unsigned char counter[16];
#ifdef VC_WIPE_AESNI
  // Used only where the library's own AES instructions give the same first
  // block with these round keys.
  if (__builtin_cpu_supports("aes") && ctx.nr == 10 && length >= 16) {
    unsigned char wide[16], own[16];
    const auto* roundKeys = reinterpret_cast<const unsigned char*>(ctx.rk);
    counterBlock(block, counter);
    ctrEightWide(roundKeys, block, wide, 1);
    mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, counter, own);
    if (std::memcmp(wide, own, 16) == 0) {
      ctrEightWide(roundKeys, block, out, length / 16);
      at = length / 16 * 16;
      block += length / 16;
    }
  }
#endif
  for (; at < length; at += 16, ++block) {
    counterBlock(block, counter);
    if (length - at >= 16) {
      mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, counter, out + at);
    } else {
      unsigned char last[16];
      mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, counter, last);
      std::memcpy(out + at, last, length - at);
    }
  }
  mbedtls_aes_free(&ctx);
}

bool WipeStream::Fast() {
#ifdef VC_WIPE_AESNI
  return __builtin_cpu_supports("aes");
#else
  return false;
#endif
}

std::string WipeStream::Hex(const Key& key) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : key) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

WipeStream::Key WipeStream::RandomKey() {
  Key key{};
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::getrandom(key.data() + got, key.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random source");
    got += static_cast<size_t>(n);
  }
  return key;
}
