#include "Platform/MbrTableRule.h"

#include <algorithm>
#include <array>

namespace vc::MbrTableRule {
namespace {

constexpr size_t kFirstEntry = 446;
constexpr size_t kEntryBytes = 16;
constexpr size_t kEntries = 4;

struct Span {
  uint64_t first = 0;
  uint64_t end = 0;  // one past the last sector
};

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool isKnownType(uint8_t type) {
  // FAT, NTFS/exFAT, extended and their hidden forms; Windows recovery and
  // dynamic disks; Linux; the BSDs; Apple; GPT's protective entry and EFI.
  static constexpr uint8_t kKnown[] = {0x01, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0E, 0x0F, 0x11, 0x12,
                                       0x14, 0x16, 0x17, 0x1B, 0x1C, 0x1E, 0x27, 0x42, 0x82, 0x83, 0x85,
                                       0x8E, 0xA5, 0xA6, 0xA8, 0xA9, 0xAB, 0xAF, 0xEE, 0xEF, 0xFD};
  return std::find(std::begin(kKnown), std::end(kKnown), type) != std::end(kKnown);
}

bool holdsTable(const uint8_t* sector, uint64_t diskSectors) {
  if (!sector || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  std::array<Span, kEntries> used{};
  size_t count = 0;
  for (size_t i = 0; i < kEntries; ++i) {
    const uint8_t* entry = sector + kFirstEntry + i * kEntryBytes;
    if (entry[0] != 0x00 && entry[0] != 0x80) return false;
    if (entry[4] == 0) continue;
    const uint64_t first = le32(entry + 8), length = le32(entry + 12);
    if (!isKnownType(entry[4]) || first == 0 || length == 0 || first + length > diskSectors) return false;
    used[count++] = {first, first + length};
  }
  std::sort(used.begin(), used.begin() + long(count), [](const Span& a, const Span& b) { return a.first < b.first; });
  for (size_t i = 1; i < count; ++i) {
    if (used[i].first < used[i - 1].end) return false;
  }
  return count > 0;
}

bool couldHoldTable(const uint8_t* sector) {
  if (!sector || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  // The kernel and libblkid read no table from a sector where any boot flag
  // is something else: the boot code of a Windows-made NTFS volume puts its
  // messages' text over the entries.
  for (size_t i = 0; i < kEntries; ++i) {
    const uint8_t flag = sector[kFirstEntry + i * kEntryBytes];
    if (flag != 0x00 && flag != 0x80) return false;
  }
  for (size_t i = 0; i < kEntries; ++i) {
    const uint8_t* entry = sector + kFirstEntry + i * kEntryBytes;
    if (entry[4] != 0 && le32(entry + 8) != 0 && le32(entry + 12) != 0) return true;
  }
  return false;
}

}  // namespace vc::MbrTableRule
