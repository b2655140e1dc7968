/*
 * Builds GUID texts from 16 bytes, which come either from the system's random source or from
 * hashes of a seed text. Both ways end in format, which overwrites the version and variant bits
 * before printing.
 */
#include "model/Guid.h"

#include <sys/random.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>

namespace macsim::Guid {

static std::string format(std::array<uint8_t, 16> b, int version) {
  // Only the high bits change: with version 4, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8
  // becomes 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | (version << 4));
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2],
                b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::string random() {
  std::array<uint8_t, 16> b{};
  if (::getrandom(b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) {
    std::random_device rd;
    for (auto& x : b) x = static_cast<uint8_t>(rd());
  }
  return format(b, 4);
}

static uint64_t fnv1a(std::string_view text, uint64_t seed) {
  uint64_t h = 1469598103934665603ULL ^ seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string derived(std::string_view seed) {
  // One hash gives 64 bits, so two with different start values fill the 16 bytes. Changing either
  // constant changes every derived GUID.
  uint64_t a = fnv1a(seed, 0x9E3779B97F4A7C15ULL);
  uint64_t b = fnv1a(seed, 0xC2B2AE3D27D4EB4FULL);
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    // Shifting out the highest byte first keeps the text independent of the host's byte order.
    bytes[i] = static_cast<uint8_t>(a >> (56 - 8 * i));
    bytes[8 + i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  }
  return format(bytes, 3);
}

std::string upper(std::string_view guid) {
  std::string out(guid);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace macsim::Guid
