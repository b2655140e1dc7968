/*
 * Copies the sector first and classifies the copy once; the getters then depend on that type and
 * answer 0 for a sector that is neither FAT16 nor FAT32.
 */
#include "DiskOperations/LibFAT2ExFAT/CFatDbr.h"

#include <cstring>

CFatDbr::CFatDbr(const uint8_t* sector) {
  std::memcpy(m_sector, sector, sizeof(m_sector));
  m_type = classify();
}

// A power of two has a single bit set, so n & (n - 1) is 0: 8 & 7 = 0, but 6 & 5 = 4.
bool CFatDbr::IsClusterSizeValid(uint32_t n) { return n >= 1 && n <= 128 && (n & (n - 1)) == 0; }

int CFatDbr::classify() const {
  const bool signature = m_sector[510] == 0x55 && m_sector[511] == 0xAA;
  const bool common = bpb().numFats != 0 && IsClusterSizeValid(bpb().sectorsPerCluster) && signature;
  // Tested first: a FAT32 volume keeps its 16-bit FAT size at 0 and falls through to the next
  // test.
  if (common && bpb().fatSize16 >= 1) return 16;
  if (common && std::memcmp(m_sector + 82, "FAT32   ", 8) == 0 && ext32().fatSize32 >= 1) return 32;
  return 0;
}

uint32_t CFatDbr::GetSectorsPerFat() const {
  if (m_type == 32) return ext32().fatSize32;
  return m_type == 16 ? bpb().fatSize16 : 0;
}

uint64_t CFatDbr::GetTotalSectors() const {
  if (!m_type) return 0;
  // The 16-bit count is 0 when the total is held in the 32-bit field.
  return bpb().totalSectors16 ? bpb().totalSectors16 : bpb().totalSectors32;
}

bool IsFat32BootSector(const uint8_t* sector) {
  const bool jump = sector[0] == 0xEB || sector[0] == 0xE9;
  return jump && CFatDbr(sector).GetFileSystemType() == 32;
}
