/*
 * Builds the up-case table from two short lists and serves it in two forms. The case runs are
 * expanded into a full 65536-entry map, which Compressed packs into little-endian 16-bit units,
 * replacing four long self-mapped stretches by a marker and a length. Mapping does not use the
 * expanded map directly but decodes the packed bytes, so name comparisons follow exactly the table
 * that goes to disk. A change to either list changes those bytes, and with them the size and
 * checksum fixed in the header.
 */
#include "DiskOperations/LibExFAT/UpcaseTable.h"

#include <iterator>
#include <mutex>

namespace {

// The recommended up-case mapping, as runs of code points that map by the
// same difference: first code point, how many, the step between them (2 for
// the alternating upper/lower pairs of the Latin and Cyrillic extensions)
// and the difference to add. Every other code point maps to itself.
struct CaseRun {
  uint16_t first;
  uint16_t count;
  uint8_t step;
  // Signed, since some upper-case forms lie above the lower-case one: 0x00FF + 121 = 0x0178.
  int32_t delta;
};

// For example, {0x0101, 24, 2, -1} maps the odd code points 0x0101 to 0x012F to the even one just
// below, and leaves the even ones alone.
constexpr CaseRun kCaseRuns[] = {
    {0x0061, 26, 1, -32}, {0x00E0, 23, 1, -32}, {0x00F8, 7, 1, -32}, {0x00FF, 1, 1, 121},
    {0x0101, 24, 2, -1}, {0x0133, 3, 2, -1}, {0x013A, 8, 2, -1}, {0x014B, 23, 2, -1},
    {0x017A, 3, 2, -1}, {0x0180, 1, 1, 195}, {0x0183, 2, 2, -1}, {0x0188, 1, 1, -1},
    {0x018C, 1, 1, -1}, {0x0192, 1, 1, -1}, {0x0195, 1, 1, 97}, {0x0199, 1, 1, -1},
    {0x019A, 1, 1, 163}, {0x019E, 1, 1, 130}, {0x01A1, 3, 2, -1}, {0x01A8, 1, 1, -1},
    {0x01AD, 1, 1, -1}, {0x01B0, 1, 1, -1}, {0x01B4, 2, 2, -1}, {0x01B9, 1, 1, -1},
    {0x01BD, 1, 1, -1}, {0x01BF, 1, 1, 56}, {0x01C6, 1, 1, -2}, {0x01C9, 1, 1, -2},
    {0x01CC, 1, 1, -2}, {0x01CE, 8, 2, -1}, {0x01DD, 1, 1, -79}, {0x01DF, 9, 2, -1},
    {0x01F3, 1, 1, -2}, {0x01F5, 1, 1, -1}, {0x01F9, 20, 2, -1}, {0x0223, 9, 2, -1},
    {0x023A, 1, 1, 10795}, {0x023C, 1, 1, -1}, {0x023E, 1, 1, 10792}, {0x0242, 1, 1, -1},
    {0x0247, 5, 2, -1}, {0x0253, 1, 1, -210}, {0x0254, 1, 1, -206}, {0x0256, 2, 1, -205},
    {0x0259, 1, 1, -202}, {0x025B, 1, 1, -203}, {0x0260, 1, 1, -205}, {0x0263, 1, 1, -207},
    {0x0268, 1, 1, -209}, {0x0269, 1, 1, -211}, {0x026B, 1, 1, 10743}, {0x026F, 1, 1, -211},
    {0x0272, 1, 1, -213}, {0x0275, 1, 1, -214}, {0x027D, 1, 1, 10727}, {0x0280, 1, 1, -218},
    {0x0283, 1, 1, -218}, {0x0288, 1, 1, -218}, {0x0289, 1, 1, -69}, {0x028A, 2, 1, -217},
    {0x028C, 1, 1, -71}, {0x0292, 1, 1, -219}, {0x037B, 3, 1, 130}, {0x03AC, 1, 1, -38},
    {0x03AD, 3, 1, -37}, {0x03B1, 17, 1, -32}, {0x03C2, 1, 1, -31}, {0x03C3, 9, 1, -32},
    {0x03CC, 1, 1, -64}, {0x03CD, 2, 1, -63}, {0x03D9, 12, 2, -1}, {0x03F2, 1, 1, 7},
    {0x03F8, 1, 1, -1}, {0x03FB, 1, 1, -1}, {0x0430, 32, 1, -32}, {0x0450, 16, 1, -80},
    {0x0461, 17, 2, -1}, {0x048B, 27, 2, -1}, {0x04C2, 7, 2, -1}, {0x04CF, 1, 1, -15},
    {0x04D1, 34, 2, -1}, {0x0561, 38, 1, -48}, {0x1D7D, 1, 1, 3814}, {0x1E01, 75, 2, -1},
    {0x1EA1, 45, 2, -1}, {0x1F00, 8, 1, 8}, {0x1F10, 6, 1, 8}, {0x1F20, 8, 1, 8},
    {0x1F30, 8, 1, 8}, {0x1F40, 6, 1, 8}, {0x1F51, 4, 2, 8}, {0x1F60, 8, 1, 8},
    {0x1F70, 2, 1, 74}, {0x1F72, 4, 1, 86}, {0x1F76, 2, 1, 100}, {0x1F78, 2, 1, 128},
    {0x1F7A, 2, 1, 112}, {0x1F7C, 2, 1, 126}, {0x1F80, 8, 1, 8}, {0x1F90, 8, 1, 8},
    {0x1FA0, 8, 1, 8}, {0x1FB0, 2, 1, 8}, {0x1FB3, 1, 1, 9}, {0x1FCC, 1, 1, -9},
    {0x1FD0, 2, 1, 8}, {0x1FE0, 2, 1, 8}, {0x1FE5, 1, 1, 7}, {0x1FFC, 1, 1, -9},
    {0x214E, 1, 1, -28}, {0x2170, 16, 1, -16}, {0x2184, 1, 1, -1}, {0x24D0, 26, 1, -26},
    {0x2C30, 47, 1, -48}, {0x2C61, 1, 1, -1}, {0x2C68, 3, 2, -1}, {0x2C76, 1, 1, -1},
    {0x2C81, 50, 2, -1}, {0x2D00, 38, 1, -7264}, {0xFF41, 26, 1, -32},
};

// Where the recommended table compresses a run of code points that map to
// themselves into the pair (0xFFFF, length); everywhere else it lists one
// value per code point.
struct IdentityRun {
  uint16_t first;
  uint16_t length;
};
// Must stay in ascending order and clear of every case run, because the packer does not look at
// the map inside these stretches. Each one fills the gap between two case runs: 0x0587 + 6134 =
// 0x1D7D, where the next case run starts. They cover 62626 code points, which leaves 2910 single
// values plus 8 units for the pairs: 2918 units, or 5836 bytes.
constexpr IdentityRun kCompressedRuns[] = {{0x0587, 6134}, {0x2185, 843}, {0x24EA, 1862}, {0x2D26, 53787}};

std::vector<uint16_t> decodedMapping() {
  std::vector<uint16_t> map(65536);
  // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 65536 and
  // never end the loop.
  for (uint32_t c = 0; c < 65536; ++c) map[c] = static_cast<uint16_t>(c);
  for (const CaseRun& run : kCaseRuns) {
    for (uint32_t i = 0; i < run.count; ++i) {
      const uint32_t c = run.first + i * run.step;
      map[c] = static_cast<uint16_t>(static_cast<int32_t>(c) + run.delta);
    }
  }
  return map;
}

}  // namespace

namespace UpcaseTable {

const std::vector<uint8_t>& Compressed() {
  static const std::vector<uint8_t> table = [] {
    const std::vector<uint16_t> map = decodedMapping();
    std::vector<uint16_t> units;
    size_t next = 0;
    for (uint32_t c = 0; c < 65536;) {
      // Only the next unused run is compared, and only for an exact start, so a run that was
      // stepped over would block all those after it.
      if (next < std::size(kCompressedRuns) && c == kCompressedRuns[next].first) {
        units.push_back(0xFFFF);
        units.push_back(kCompressedRuns[next].length);
        c += kCompressedRuns[next].length;
        ++next;
        continue;
      }
      units.push_back(map[c]);
      ++c;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (uint16_t u : units) {
      // Low byte first by shifting, so the bytes are the same whatever the host's byte order.
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
  }();
  return table;
}

// Starts from the identity map, so code points skipped by a run, or beyond the end of a short
// table, map to themselves. An odd last byte is ignored.
std::vector<uint16_t> Decompress(const uint8_t* compressed, size_t bytes) {
  std::vector<uint16_t> map(65536);
  for (uint32_t c = 0; c < 65536; ++c) map[c] = static_cast<uint16_t>(c);
  const size_t units = bytes / 2;
  auto unit = [&](size_t i) { return static_cast<uint16_t>(compressed[2 * i] | (compressed[2 * i + 1] << 8)); };
  uint32_t pos = 0;
  for (size_t i = 0; i < units && pos < 65536; ++i) {
    const uint16_t u = unit(i);
    // A marker needs a length after it. The last unit of the table built here is the plain value
    // of code point 0xFFFF, which maps to itself; with nothing following, it is stored as a value
    // and not taken for a run.
    if (u == 0xFFFF && i + 1 < units) {
      // A length may carry pos past 65535; the loop condition then ends the decoding before
      // anything is written outside the map.
      pos += unit(++i);
      continue;
    }
    map[pos++] = u;
  }
  return map;
}

const std::vector<uint16_t>& Mapping() {
  static std::once_flag once;
  static std::vector<uint16_t> map;
  std::call_once(once, [] { map = Decompress(Compressed().data(), Compressed().size()); });
  return map;
}

}  // namespace UpcaseTable
