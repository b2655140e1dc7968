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

uint32_t* prepare(const uint8_t* src, uint16_t size, uint32_t* dst) {
  if (static_cast<const void*>(src) != static_cast<const void*>(dst)) std::memcpy(dst, src, size);
  return dst;
}
}  // namespace

void diffuserA_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n == 0) return;
  for (int c = 0; c < kCyclesA; ++c) {
    for (unsigned i = 0; i < n; ++i) {
      d[i] += d[(i + n - 2) % n] ^ std::rotl(d[(i + n - 5) % n], kRotA[i % 4]);
    }
  }
}

void diffuserA_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n == 0) return;
  for (int c = 0; c < kCyclesA; ++c) {
    for (unsigned i = n; i-- > 0;) {
      d[i] -= d[(i + n - 2) % n] ^ std::rotl(d[(i + n - 5) % n], kRotA[i % 4]);
    }
  }
}

void diffuserB_decrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n == 0) return;
  for (int c = 0; c < kCyclesB; ++c) {
    for (unsigned i = 0; i < n; ++i) {
      d[i] += d[(i + 2) % n] ^ std::rotl(d[(i + 5) % n], kRotB[i % 4]);
    }
  }
}

void diffuserB_encrypt(const uint8_t* src, uint16_t size, uint32_t* dst) {
  uint32_t* d = prepare(src, size, dst);
  const unsigned n = size / 4;
  if (n == 0) return;
  for (int c = 0; c < kCyclesB; ++c) {
    for (unsigned i = n; i-- > 0;) {
      d[i] -= d[(i + 2) % n] ^ std::rotl(d[(i + 5) % n], kRotB[i % 4]);
    }
  }
}

}  // namespace bitlocker
