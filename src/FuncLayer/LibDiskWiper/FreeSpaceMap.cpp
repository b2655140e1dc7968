/*
 * Turns a volume's own allocation records into the byte ranges a free-space wipe may overwrite.
 * Read puts its questions in a fixed order: whether the target is one bare volume, whether its
 * records can be believed, and only then what they say; the first refusal ends it. The NTFS and
 * exFAT readers receive free runs in cluster numbers and convert them with clusterRanges, while
 * the FAT reader receives used runs in sectors and collects the gaps between them. Each call
 * builds its own parser, so nothing is kept between calls.
 */
#include "FuncLayer/LibDiskWiper/FreeSpaceMap.h"

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/BareVolumeRule.h"
#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"

namespace {

using Refusal = FreeSpaceMap::Refusal;

// Cluster runs (first cluster -> count) as byte ranges; cluster `base` lies
// at byte `start`.
std::vector<ByteRange> clusterRanges(const UsedRunMap& runs, uint64_t base, uint64_t start, uint64_t clusterBytes) {
  // No run may begin below `base`, since the unsigned subtraction would wrap. With base 2, start
  // 1048576 and 4096-byte clusters, the run 5 -> 3 becomes offset 1048576 + 3 * 4096 = 1060864,
  // length 12288.
  std::vector<ByteRange> out;
  for (const auto& [first, count] : runs) out.push_back({start + (first - base) * clusterBytes, count * clusterBytes});
  return out;
}

Refusal refusalOf(AllocationTrust::Verdict verdict) {
  switch (verdict) {
    case AllocationTrust::Verdict::NotClean: return Refusal::NotClean;
    case AllocationTrust::Verdict::NotShutDown: return Refusal::NotShutDown;
    case AllocationTrust::Verdict::Disagrees: return Refusal::NeedsCheck;
    default: return Refusal::NoMap;
  }
}

std::optional<FreeSpaceMap> readNtfs(BlockSource* device, uint64_t targetBytes) {
  CNtfsParse parser;
  parser.Init(device, 0);
  UsedRunMap free;
  // A volume that claims more bytes than the target holds is turned down, because its ranges could
  // lie past the target's end.
  if (!parser.IsReady() || parser.GetTotalSectors() * parser.GetBytesPerSector() > targetBytes ||
      !parser.GetFreeClusters(device, free))
    return std::nullopt;
  FreeSpaceMap map;
  map.fileSystem = FreeSpaceMap::FileSystem::Ntfs;
  map.clusterBytes = parser.GetClusterBytes();
  // NTFS counts clusters from 0 at the volume's first byte, so no shift is needed.
  map.free = clusterRanges(free, 0, 0, map.clusterBytes);
  return map;
}

std::optional<FreeSpaceMap> readExFat(BlockSource* device, uint64_t targetBytes) {
  CExFatParse parser;
  parser.Init(device, 0);
  const auto layout = parser.GetLayout();
  UsedRunMap free;
  if (!layout || layout->volumeBytes > targetBytes || !parser.GetFreeClusters(free)) return std::nullopt;
  FreeSpaceMap map;
  map.fileSystem = FreeSpaceMap::FileSystem::ExFat;
  map.clusterBytes = layout->clusterBytes;
  // exFAT numbers its clusters from 2, and cluster 2 is the one at heapOffset.
  map.free = clusterRanges(free, 2, layout->heapOffset, map.clusterBytes);
  return map;
}

// The FAT's used runs, turned round inside the clusters' area.
std::optional<FreeSpaceMap> readFat(BlockSource* device, uint64_t targetBytes) {
  CFatParse parser;
  parser.Init(device, 0);
  const auto l = parser.GetLayout();
  UsedRunMap used;
  if (!l || l->totalSectors * l->bytesPerSector > targetBytes || !parser.GetBitmap(used)) return std::nullopt;
  FreeSpaceMap map;
  map.clusterBytes = uint64_t{l->sectorsPerCluster} * l->bytesPerSector;
  // Positions here are sectors, turned into bytes only when a range is stored. With dataStart 100
  // and 10 clusters of 4 sectors, `end` is 140.
  const uint64_t end = l->dataStart + l->clusters * l->sectorsPerCluster;
  uint64_t at = l->dataStart;
  for (const auto& [start, count] : used) {
    // `at` is the first sector not yet accounted for, which relies on runs in ascending order.
    // With the numbers above and used runs 0 -> 100 and 108 -> 8, the first is skipped, the second
    // yields free sectors 100 to 107, and the tail after the loop yields 116 to 139.
    if (start + count <= at) continue;
    if (start > at) map.free.push_back({at * l->bytesPerSector, (start - at) * l->bytesPerSector});
    at = start + count;
  }
  if (at < end) map.free.push_back({at * l->bytesPerSector, (end - at) * l->bytesPerSector});
  return map;
}

std::optional<FreeSpaceMap> readMap(BlockSource* device, uint64_t targetBytes, AllocationTrust::FileSystem kind) {
  switch (kind) {
    case AllocationTrust::FileSystem::Ntfs: return readNtfs(device, targetBytes);
    case AllocationTrust::FileSystem::ExFat: return readExFat(device, targetBytes);
    case AllocationTrust::FileSystem::Fat: return readFat(device, targetBytes);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<FreeSpaceMap> FreeSpaceMap::Read(BlockSource* device, uint64_t targetBytes, Refusal* why,
                                               std::string* found) {
  Refusal refusal = Refusal::NoMap;
  std::optional<FreeSpaceMap> map;
  // The partition check precedes the trust check, as a leftover boot sector could otherwise pass
  // for a live volume.
  if (const BareVolumeRule::Answer disk = BareVolumeRule::Ask(device); !disk.readable) {
    refusal = Refusal::NoMap;
  } else if (!disk.bare()) {
    refusal = Refusal::PartitionTable;
  } else if (const AllocationTrust::Answer trust = AllocationTrust::Judge(device, 0); !trust.trusted()) {
    refusal = refusalOf(trust.verdict);
    if (found) *found = trust.disagreement;
  } else {
    map = readMap(device, targetBytes, trust.fileSystem);
  }
  // A trusted volume whose reader fails still carries the initial NoMap.
  if (why) *why = map ? Refusal::None : refusal;
  return map;
}

std::string FreeSpaceMap::Name(FileSystem fileSystem) {
  switch (fileSystem) {
    case FileSystem::Fat: return "FAT";
    case FileSystem::ExFat: return "exFAT";
    case FileSystem::Ntfs: return "NTFS";
  }
  return "?";
}

uint64_t FreeSpaceMap::freeBytes() const {
  uint64_t sum = 0;
  for (const ByteRange& r : free) sum += r.length;
  return sum;
}
