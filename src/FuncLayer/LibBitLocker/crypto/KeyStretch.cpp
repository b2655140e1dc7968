/*
 * Derives a 32-byte key by hashing a fixed-size record over and over, each hash becoming the start
 * of the next record. stretch_key hashes the input once, and stretch_rounds lays the record out as
 * message words and picks a path. stretchNi and stretchPortable do the same rounds on the same
 * StretchWords and must give the same key. Between rounds only the last hash and the counter
 * change; the initial hash, the salt and the padding stay as setupWords left them.
 */
#include "FuncLayer/LibBitLocker/crypto/KeyStretch.h"

#include <mbedtls/sha256.h>

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "FuncLayer/LibBitLocker/utils/Utils.h"

namespace bitlocker {

namespace {

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The record hashed in every round, as SHA-256 message words: block 0 is the
// last hash and the initial hash, block 1 the salt, the counter and the
// padding of an 88-byte message.
struct StretchWords {
  uint32_t block0[16];
  uint32_t block1[16];
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The zeroed first eight words of block 0 serve as the last hash of round 0. Word 6 of block 1 is
// the padding bit right after byte 87, and word 15 the message length in bits, 704.
void setupWords(StretchWords& w, const uint8_t initial[32], const uint8_t salt[16]) {
  std::memset(&w, 0, sizeof w);
  for (int i = 0; i < 8; ++i) w.block0[8 + i] = be32(initial + 4 * i);
  for (int i = 0; i < 4; ++i) w.block1[i] = be32(salt + 4 * i);
  w.block1[6] = 0x80000000u;
  w.block1[15] = 88 * 8;
}

// The counter is stored little-endian in record bytes 80-87.
void setCounter(StretchWords& w, uint64_t counter) {
  // Message words are big-endian, hence the swap: counter 1 is stored as bytes 01 00 00 00, which
  // is the word 0x01000000.
  w.block1[4] = __builtin_bswap32(uint32_t(counter));
  w.block1[5] = __builtin_bswap32(uint32_t(counter >> 32));
}

void wordsToBytes(const uint32_t* words, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    out[4 * i] = uint8_t(words[i] >> 24);
    out[4 * i + 1] = uint8_t(words[i] >> 16);
    out[4 * i + 2] = uint8_t(words[i] >> 8);
    out[4 * i + 3] = uint8_t(words[i]);
  }
}

// Calls the bare block function, since the words already contain the padding. With no iterations
// the key is 32 zero bytes, as on the other path.
void stretchPortable(StretchWords& w, uint64_t iterations, uint8_t key[32]) {
  mbedtls_sha256_context ctx;
  mbedtls_sha256_init(&ctx);
  uint8_t block0[64], block1[64];
  for (uint64_t counter = 0; counter < iterations; ++counter) {
    setCounter(w, counter);
    wordsToBytes(w.block0, 16, block0);
    wordsToBytes(w.block1, 16, block1);
    // Each round hashes a message of its own, so the state has to start afresh; going on from the
    // last one would give a different hash.
    std::memcpy(ctx.state, kInitialState, sizeof kInitialState);
    mbedtls_internal_sha256_process(&ctx, block0);
    mbedtls_internal_sha256_process(&ctx, block1);
    // The state words go back as message words directly, with no byte conversion needed.
    for (int i = 0; i < 8; ++i) w.block0[i] = ctx.state[i];
  }
  wordsToBytes(w.block0, 8, key);
  mbedtls_sha256_free(&ctx);
}

#if defined(__x86_64__)

// The alignment is required: compressNi fetches four constants at a time with an aligned load.
alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// One compression of 16 message words (already in host order) into the
// state held as ABEF / CDGH.
__attribute__((target("sha,sse4.1"))) inline void compressNi(__m128i& abef, __m128i& cdgh,
                                                             const uint32_t* words) {
  // SHA-256 adds the state from before the block to the result, so it is kept for the end.
  const __m128i abefSave = abef, cdghSave = cdgh;
  // A ring of the latest 16 schedule words, four per vector; each of the 16 passes does four
  // rounds and, from pass 4 on, replaces the oldest vector.
  __m128i w[4];
  for (int i = 0; i < 16; ++i) {
    __m128i cur;
    if (i < 4) {
      cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i));
    } else {
      cur = _mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]);
      // Adds the words seven places back. Pass 4 makes words 16 to 19 and needs 9 to 12, which
      // straddle w[2] and w[3].
      cur = _mm_add_epi32(cur, _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
      cur = _mm_sha256msg2_epu32(cur, w[(i + 3) % 4]);
    }
    w[i % 4] = cur;
    __m128i msg = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * i)));
    // The instruction does two rounds and returns the new ABEF, while the old ABEF becomes the new
    // CDGH. The variables therefore swap roles here, and the second call swaps them back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    // Brings the upper two words down, as the instruction takes its two inputs from the low half.
    msg = _mm_shuffle_epi32(msg, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  }
  abef = _mm_add_epi32(abef, abefSave);
  cdgh = _mm_add_epi32(cdgh, cdghSave);
}

__attribute__((target("sha,sse4.1"))) void stretchNi(StretchWords& w, uint64_t iterations, uint8_t key[32]) {
  // The initial state as ABEF / CDGH.
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInitialState));
  __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInitialState + 4));
  // The SHA instructions want A, B, E and F in one register and C, D, G and H in the other, the
  // first named in the highest lane; the shuffles and merges regroup the plain A to H order.
  tmp = _mm_shuffle_epi32(tmp, 0xB1);
  hi = _mm_shuffle_epi32(hi, 0x1B);
  const __m128i initAbef = _mm_alignr_epi8(tmp, hi, 8);
  const __m128i initCdgh = _mm_blend_epi16(hi, tmp, 0xF0);

  for (uint64_t counter = 0; counter < iterations; ++counter) {
    setCounter(w, counter);
    __m128i abef = initAbef, cdgh = initCdgh;
    compressNi(abef, cdgh, w.block0);
    compressNi(abef, cdgh, w.block1);
    // Back to A..H, which are also the next round's first eight message words.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    // Stores A to D, then E to H, in ascending memory order; words 8 to 15, the initial hash, are
    // left alone.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.block0), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.block0 + 4), _mm_alignr_epi8(dchg, feba, 8));
  }
  wordsToBytes(w.block0, 8, key);
}

// Leaf 7 reports the SHA extensions, leaf 1 the SSE levels that the shuffles and blends around
// them need. A leaf the processor lacks counts as no support.
bool cpuHasSha() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return sha && (c & (1u << 19)) && (c & (1u << 9));  // SSE4.1, SSSE3
}

// The SHA path is used only when it agrees with the portable one.
bool shaPathUsable() {
  // Runs once per process, as the initialisation of a local static is thread-safe. Three rounds,
  // counters 0 to 2, also exercise the feeding back of the hash and the change of the counter.
  static const bool usable = [] {
    if (!cpuHasSha()) return false;
    const uint8_t initial[32] = {1, 2, 3}, salt[16] = {4, 5, 6};
    StretchWords a, b;
    setupWords(a, initial, salt);
    setupWords(b, initial, salt);
    uint8_t ka[32], kb[32];
    stretchNi(a, 3, ka);
    stretchPortable(b, 3, kb);
    return std::memcmp(ka, kb, 32) == 0;
  }();
  return usable;
}

#else
bool shaPathUsable() { return false; }
#endif

}  // namespace

namespace detail {

bool has_sha_instructions() { return shaPathUsable(); }

void stretch_rounds(const uint8_t initial[32], const uint8_t salt[16], uint64_t iterations,
                    bool portable, uint8_t key[32]) {
  // The working words belong to this call, since both paths overwrite the first half of block 0.
  StretchWords w;
  setupWords(w, initial, salt);
#if defined(__x86_64__)
  if (!portable && shaPathUsable()) {
    stretchNi(w, iterations, key);
    return;
  }
#endif
  stretchPortable(w, iterations, key);
}

}  // namespace detail

// Hashing first brings input of whatever length to the 32 bytes the record has room for. The
// counter then runs from 0 to 1,048,575, so its upper word stays zero.
void stretch_key(const uint8_t* input, size_t length, const uint8_t salt[16], uint8_t key[32]) {
  uint8_t initial[32];
  utils::sha256(input, length, initial);
  detail::stretch_rounds(initial, salt, kStretchIterations, false, key);
}

}  // namespace bitlocker
