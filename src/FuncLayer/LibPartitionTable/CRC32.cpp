/*
 * Computes the checksum a byte at a time through a 256-entry table, each entry being its index put
 * through eight shift steps, low bit first.
 */
#include "FuncLayer/LibPartitionTable/CRC32.h"

#include <array>

namespace CRC32 {
namespace detail {

constexpr std::array<uint32_t, 256> chksum_crc32gentab() {
  std::array<uint32_t, 256> tab{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tab[i] = c;
  }
  return tab;
}

constexpr std::array<uint32_t, 256> crc_tab = chksum_crc32gentab();

}  // namespace detail

uint32_t chksum(const unsigned char* data, unsigned int length) {
  uint32_t crc = 0xFFFFFFFFu;
  // With length 0 the loop reads nothing and the result is 0.
  for (unsigned int i = 0; i < length; ++i) crc = (crc >> 8) ^ detail::crc_tab[(crc ^ data[i]) & 0xFF];
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace CRC32
