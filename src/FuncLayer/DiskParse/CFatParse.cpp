/*
 * Keeps the raw boot sector that Init reads and derives the geometry from it anew on each
 * GetLayout call, so no checked copy can go stale. Init has to come first: without a boot sector
 * GetLayout returns nothing, and the map, the clean state and GetSectorData then fail. GetBitmap
 * hands the layout to ParseDataBit, which reads the FAT in batches through GetSectorData and turns
 * cluster runs into sector runs.
 */
#include "FuncLayer/DiskParse/CFatParse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuncLayer/DiskParse/FatOnDisk.h"
#include "FuncLayer/DiskParse/VolumeReader.h"

namespace {

constexpr uint64_t kBatchBytes = 4u << 20;
constexpr uint64_t kFat12Clusters = 4085;     // fewer clusters: a FAT12 volume
// The last cluster is then number 65525 (0xFFF5), below the bad-cluster mark 0xFFF7; the FAT32
// limit stays below 0x0FFFFFF7 in the same way.
constexpr uint64_t kFat16MaxClusters = 65524;
constexpr uint64_t kFat32MaxClusters = 0x0FFFFFF5;
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;  // the top four bits are reserved
constexpr size_t kFat16StateByte = 0x25;
constexpr size_t kFat32StateByte = 0x41;
constexpr uint8_t kStateDirty = 0x01;
constexpr uint32_t kFat16CleanShutdown = 0x8000;
constexpr uint32_t kFat32CleanShutdown = 0x08000000;
constexpr uint32_t kFat16NoHardError = 0x4000;
constexpr uint32_t kFat32NoHardError = 0x04000000;
constexpr uint16_t kMirroringOff = 0x0080;
constexpr uint16_t kActiveFatMask = 0x000F;

bool labelHas(const uint8_t* dbr, size_t at, std::string_view text) {
  return std::string_view(reinterpret_cast<const char*>(dbr) + at, 8).find(text) != std::string_view::npos;
}

bool isPowerOfTwoIn(uint64_t value, uint64_t low, uint64_t high) {
  return value >= low && value <= high && std::has_single_bit(value);
}

// `entryBytes` is 2 or 4. A FAT32 entry of 0xF0000000 comes out as 0, so it counts as free
// whatever its reserved bits hold.
uint32_t entryAt(const uint8_t* p, uint32_t entryBytes) {
  if (entryBytes == 2) return uint32_t{p[0]} | uint32_t{p[1]} << 8;
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v & kFat32EntryMask;
}

}  // namespace

void CFatParse::Init(BlockSource* device, uint64_t firstSector) {
  m_pDiskIo = device;
  // Set before SetDbrInfo, which reads relative to it.
  m_u64StartSector = firstSector;
  m_bHaveDbr = device && SetDbrInfo(device);
}

bool CFatParse::SetDbrInfo(BlockSource* device) {
  uint8_t sector[512] = {};
  VolumeReader reader(device, m_u64StartSector);
  if (!reader.Read(0, sector, sizeof sector)) return false;
  // Copied only after a full read. When Init's read fails, m_dbr keeps its old bytes, but
  // m_bHaveDbr is false and GetLayout refuses them.
  std::memcpy(m_dbr, sector, sizeof m_dbr);
  return true;
}

bool CFatParse::GetSectorData(BlockSource* device, uint64_t sector, uint64_t length, void* buffer) {
  const uint32_t bytesPerSector = GetLayout() ? GetLayout()->bytesPerSector : 0;
  // With sectors of at most 4096 bytes, the bound of 2^48 keeps the byte offset at or below 2^60,
  // so the product cannot wrap.
  if (!device || bytesPerSector == 0 || sector > (uint64_t{1} << 48)) return false;
  VolumeReader reader(device, m_u64StartSector);
  return reader.Read(sector * bytesPerSector, buffer, length);
}

bool CFatParse::IsFat16() const { return labelHas(m_dbr, 54, "FAT16"); }
bool CFatParse::IsFat32() const { return labelHas(m_dbr, 82, "FAT32"); }

std::optional<CFatParse::Layout> CFatParse::GetLayout() const {
  const bool fat16 = IsFat16();
  if (!m_bHaveDbr || (!fat16 && !IsFat32())) return std::nullopt;
  FatBpb b;
  Fat32Extension ext32;
  std::memcpy(&b, m_dbr, sizeof b);
  std::memcpy(&ext32, m_dbr + sizeof b, sizeof ext32);
  // Zero fails both range checks, so the divisions below never divide by zero.
  if (!isPowerOfTwoIn(b.bytesPerSector, 512, 4096) || !isPowerOfTwoIn(b.sectorsPerCluster, 1, 128)) return std::nullopt;
  if (b.reservedSectors == 0 || b.numFats == 0) return std::nullopt;
  Layout l;
  l.bytesPerSector = b.bytesPerSector;
  l.sectorsPerCluster = b.sectorsPerCluster;
  l.fatStart = b.reservedSectors;
  l.totalSectors = b.totalSectors16 ? b.totalSectors16 : b.totalSectors32;
  uint64_t rootSectors = 0;
  if (fat16) {
    if (b.fatSize16 == 0 || b.rootEntries == 0) return std::nullopt;
    l.fatSectors = b.fatSize16;
    l.entryBytes = 2;
    rootSectors = (uint64_t{b.rootEntries} * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
  } else {
    if (b.fatSize16 != 0 || b.rootEntries != 0 || ext32.fatSize32 == 0) return std::nullopt;
    l.fatSectors = ext32.fatSize32;
    l.entryBytes = 4;
    if (ext32.extFlags & kMirroringOff) l.activeFat = ext32.extFlags & kActiveFatMask;
    if (l.activeFat >= b.numFats) return std::nullopt;
    l.rootCluster = ext32.rootCluster;
  }
  // Example for FAT16 with 512-byte sectors, 1 reserved sector, 2 FATs of 200 sectors and 512 root
  // entries: the root starts at 401 and takes 32 sectors, so data starts at 433. With 200000
  // sectors in total and 4 per cluster, 49891 clusters fit, and the FAT's 51200 entries cover the
  // 49893 needed.
  l.rootStart = l.fatStart + uint64_t{b.numFats} * l.fatSectors;
  l.rootSectors = rootSectors;
  l.dataStart = l.rootStart + rootSectors;
  // Tested before the subtraction below, which is unsigned and would wrap.
  if (l.dataStart >= l.totalSectors) return std::nullopt;
  l.clusters = (l.totalSectors - l.dataStart) / l.sectorsPerCluster;
  const bool countFits = fat16 ? l.clusters >= kFat12Clusters && l.clusters <= kFat16MaxClusters
                               : l.clusters >= 1 && l.clusters <= kFat32MaxClusters;
  if (!countFits || l.fatSectors * l.bytesPerSector / l.entryBytes < l.clusters + 2) return std::nullopt;
  return l;
}

bool CFatParse::GetBitmap(UsedRunMap& runs) {
  const std::optional<Layout> layout = GetLayout();
  if (!layout) return false;
  // ParseDataBit may add runs before a later read fails, so they are collected here and merged
  // only on success.
  UsedRunMap found;
  found.emplace(0, layout->dataStart);  // boot sector, reserved sectors, FATs, root directory
  if (!ParseDataBit(*layout, found)) return false;
  runs.insert(found.begin(), found.end());
  return true;
}

CleanState CFatParse::GetCleanState() {
  const std::optional<Layout> l = GetLayout();
  if (!l) return CleanState::Unreadable;
  const bool fat16 = l->entryBytes == 2;
  // Decides without touching the FAT, so a volume marked here is Dirty even if its FAT cannot be
  // read.
  if (m_dbr[fat16 ? kFat16StateByte : kFat32StateByte] & kStateDirty) return CleanState::Dirty;
  std::vector<uint8_t> first(l->bytesPerSector);
  if (!GetSectorData(m_pDiskIo, activeFatStart(*l), first.size(), first.data())) return CleanState::Unreadable;
  const uint32_t entry1 = entryAt(first.data() + l->entryBytes, l->entryBytes);
  // Both bits must be set. On FAT16 the mask is 0xC000: entry 0xFFFF is clean, while 0x7FFF and
  // 0xBFFF are dirty.
  const uint32_t clean = fat16 ? kFat16CleanShutdown | kFat16NoHardError : kFat32CleanShutdown | kFat32NoHardError;
  return (entry1 & clean) == clean ? CleanState::Clean : CleanState::Dirty;
}

uint64_t CFatParse::activeFatStart(const Layout& l) { return l.fatStart + uint64_t{l.activeFat} * l.fatSectors; }

FatPages CFatParse::ActiveFat(BlockSource* device, const Layout& l) {
  // The start and sector size are copied into the callback, so `l` need not outlive the pages. The
  // division drops any remainder, so offsets must be multiples of the sector size.
  const uint64_t start = activeFatStart(l);
  const uint32_t unit = l.bytesPerSector;
  return FatPages([this, device, start, unit](uint64_t offset, uint8_t* out,
                                              uint64_t length) { return GetSectorData(device, start + offset / unit, length, out); },
                  l.entryBytes, l.clusters + 2, unit, l.entryBytes == 4 ? 0x0FFFFFFF : 0xFFFF);
}

// Scans entries 2 .. clusters + 1 of the FAT in use; every stretch of
// non-zero entries becomes one run of sectors.
bool CFatParse::ParseDataBit(const Layout& l, UsedRunMap& runs) {
  const uint64_t lastEntry = l.clusters + 1;
  const uint64_t fatBytes = (lastEntry + 1) * l.entryBytes;
  // A whole number of sectors, so each batch begins on a sector boundary and at / bytesPerSector
  // is exact.
  const uint64_t batchBytes = std::max<uint64_t>(kBatchBytes / l.bytesPerSector, 1) * l.bytesPerSector;
  std::vector<uint8_t> batch;
  // Kept outside the batch loop, so a run that crosses from one batch into the next stays one run.
  uint64_t open = 0, openLength = 0;
  auto close = [&] {
    // With data at sector 433 and 4 sectors per cluster, clusters 5-7 become the run 445 -> 12.
    if (openLength) runs.emplace(l.dataStart + (open - 2) * l.sectorsPerCluster, openLength * l.sectorsPerCluster);
    openLength = 0;
  };
  for (uint64_t at = 0; at < fatBytes; at += batch.size()) {
    const uint64_t want = std::min(batchBytes, fatBytes - at);
    // The read is rounded up to whole sectors, but the scan below stops at `want`, so entries past
    // the last cluster are not looked at.
    batch.assign((want + l.bytesPerSector - 1) / l.bytesPerSector * l.bytesPerSector, 0);
    if (!GetSectorData(m_pDiskIo, activeFatStart(l) + at / l.bytesPerSector, batch.size(), batch.data()))
      return false;
    for (uint64_t entry = at / l.entryBytes; entry < (at + want) / l.entryBytes; ++entry) {
      // Entries 0 and 1 belong to no cluster; a run opened there would make open - 2 wrap in
      // close.
      if (entry < 2) continue;
      // Any other value counts as used, bad-cluster marks included.
      if (entryAt(batch.data() + (entry * l.entryBytes - at), l.entryBytes) == 0) {
        close();
      } else if (openLength++ == 0) {
        open = entry;
      }
    }
  }
  // Writes out a run that lasts to the final cluster.
  close();
  return true;
}
