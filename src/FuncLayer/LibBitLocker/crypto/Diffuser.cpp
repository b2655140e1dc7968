/*
 * Mixes the words of a sector in place, each word being changed by two others: diffuser A looks 2
 * and 5 words back, diffuser B 2 and 5 words ahead, both around the sector's ends. Decryption adds
 * in ascending order. Encryption subtracts the same terms in exactly the reverse order, so that
 * each word sees the neighbours its addition saw.
 */
#include "FuncLayer/LibBitLocker/crypto/Diffuser.h"

#include <bit>
#include <cstring>

#include "FuncLayer/LibPartitionTable/HostEndian.h"

namespace bitlocker {

namespace {
constexpr int kRotA[4] = {9, 0, 13, 0};
constexpr int kRotB[4] = {0, 10, 0, 25};
constexpr int kCyclesA = 5;
constexpr int kCyclesB = 3;

// Equal pointers mean the work is done in place; buffers that overlap only partly are not allowed,
// as memcpy is used.
uint32_t* prepare(const uint8_t* src, uint16_t size, uint32_t* dst) {
  if (static_cast<const void*>(src) != static_cast<const void*>(dst)) std::memcpy(dst, src, size);
  return dst;
}

// The words whose neighbours wrap around the sector are done with the
// modulo; the others, almost all of them, without it.
inline uint32_t mixA(const uint32_t* d, unsigned i, unsigned n) {
  // Adding n first keeps the unsigned index from going below zero: with n = 128, word 0 takes
  // words 126 and 123.
  return d[(i + n - 2) % n] ^ std::rotl(d[(i + n - 5) % n], kRotA[i % 4]);
}
inline uint32_t mixB(const uint32_t* d, unsigned i, unsigned n) {
  return d[(i + 2) % n] ^ std::rotl(d[(i + 5) % n], kRotB[i % 4]);
}
}  // namespace

void diffuserA_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  // Short inputs take the modulo for every word; the split loops below need more than five words.
  if (n < 8) {
    for (int c = 0; c < kCyclesA; ++c)
      for (unsigned i = 0; i < n; ++i) d[i] += mixA(d, i, n);
    return;
  }
  for (int c = 0; c < kCyclesA; ++c) {
    for (unsigned i = 0; i < 5; ++i) d[i] += mixA(d, i, n);
    // From word 5 on both neighbours lie inside the sector: word 6 takes word 4 and word 1 rotated
    // by 13.
    for (unsigned i = 5; i < n; ++i) d[i] += d[i - 2] ^ std::rotl(d[i - 5], kRotA[i & 3]);
  }
}

void diffuserA_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n < 8) {
    for (int c = 0; c < kCyclesA; ++c)
      for (unsigned i = n; i-- > 0;) d[i] -= mixA(d, i, n);
    return;
  }
  for (int c = 0; c < kCyclesA; ++c) {
    // Runs from n - 1 down to 5, and the next loop from 4 down to 0. Going upwards would change
    // the neighbours before they are used.
    for (unsigned i = n; i-- > 5;) d[i] -= d[i - 2] ^ std::rotl(d[i - 5], kRotA[i & 3]);
    for (unsigned i = 5; i-- > 0;) d[i] -= mixA(d, i, n);
  }
}

void diffuserB_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n < 8) {
    for (int c = 0; c < kCyclesB; ++c)
      for (unsigned i = 0; i < n; ++i) d[i] += mixB(d, i, n);
    return;
  }
  for (int c = 0; c < kCyclesB; ++c) {
    // With n = 128 this ends at word 122, whose farther neighbour is 127; word 123 is the first to
    // wrap, to word 0.
    for (unsigned i = 0; i < n - 5; ++i) d[i] += d[i + 2] ^ std::rotl(d[i + 5], kRotB[i & 3]);
    for (unsigned i = n - 5; i < n; ++i) d[i] += mixB(d, i, n);
  }
}

void diffuserB_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n < 8) {
    for (int c = 0; c < kCyclesB; ++c)
      for (unsigned i = n; i-- > 0;) d[i] -= mixB(d, i, n);
    return;
  }
  for (int c = 0; c < kCyclesB; ++c) {
    // The wrapping words were the last ones added to, so they are undone first: n - 1 down to n -
    // 5.
    for (unsigned i = n; i-- > n - 5;) d[i] -= mixB(d, i, n);
    for (unsigned i = n - 5; i-- > 0;) d[i] -= d[i + 2] ^ std::rotl(d[i + 5], kRotB[i & 3]);
  }
}

}  // namespace bitlocker
