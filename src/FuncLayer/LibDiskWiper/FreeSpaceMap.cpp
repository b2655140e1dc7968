#include "FuncLayer/LibDiskWiper/FreeSpaceMap.h"

#include <string_view>

#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/VolumeReader.h"
#include "Platform/MbrTableRule.h"

namespace {

// Cluster runs (first cluster -> count) as byte ranges; cluster `base` lies
// at byte `start`.
std::vector<ByteRange> clusterRanges(const UsedRunMap& runs, uint64_t base, uint64_t start, uint64_t clusterBytes) {
  std::vector<ByteRange> out;
  for (const auto& [first, count] : runs) out.push_back({start + (first - base) * clusterBytes, count * clusterBytes});
  return out;
}

using Refusal = FreeSpaceMap::Refusal;

// A map is read only from a volume that says it was cleanly unmounted.
bool clean(CleanState state, Refusal& why) {
  if (state == CleanState::Clean) return true;
  why = Refusal::NotClean;
  return false;
}

// Windows may leave an NTFS volume hibernated or with work in its journal
// while $Volume says nothing; its $Bitmap may then lag behind its files.
bool shutDown(CNtfsParse::Shutdown state, Refusal& why) {
  using Shutdown = CNtfsParse::Shutdown;
  if (state == Shutdown::Full) return true;
  why = state == Shutdown::Unreadable ? Refusal::NotClean : Refusal::NotShutDown;
  return false;
}

std::optional<FreeSpaceMap> readNtfs(CDiskIO* device, uint64_t targetBytes, Refusal& why) {
  CNtfsParse parser;
  parser.Init(device, 0);
  UsedRunMap free;
  if (!parser.IsReady() || parser.GetTotalSectors() * parser.GetBytesPerSector() > targetBytes) return std::nullopt;
  if (!shutDown(parser.GetShutdownState(device), why) || !clean(parser.GetCleanState(device), why) ||
      !parser.GetFreeClusters(device, free))
    return std::nullopt;
  FreeSpaceMap map;
  map.fileSystem = FreeSpaceMap::FileSystem::Ntfs;
  map.clusterBytes = parser.GetClusterBytes();
  map.free = clusterRanges(free, 0, 0, map.clusterBytes);
  return map;
}

std::optional<FreeSpaceMap> readExFat(CDiskIO* device, uint64_t targetBytes, Refusal& why) {
  CExFatParse parser;
  parser.Init(device, 0);
  const auto layout = parser.GetLayout();
  UsedRunMap free;
  if (!layout || layout->volumeBytes > targetBytes) return std::nullopt;
  if (!clean(parser.GetCleanState(), why) || !parser.GetFreeClusters(free)) return std::nullopt;
  FreeSpaceMap map;
  map.fileSystem = FreeSpaceMap::FileSystem::ExFat;
  map.clusterBytes = layout->clusterBytes;
  map.free = clusterRanges(free, 2, layout->heapOffset, map.clusterBytes);
  return map;
}

// The FAT's used runs, turned round inside the clusters' area.
std::optional<FreeSpaceMap> readFat(CDiskIO* device, uint64_t targetBytes, Refusal& why) {
  CFatParse parser;
  parser.Init(device, 0);
  const auto l = parser.GetLayout();
  UsedRunMap used;
  if (!l || l->totalSectors * l->bytesPerSector > targetBytes) return std::nullopt;
  if (!clean(parser.GetCleanState(), why) || !parser.GetBitmap(used)) return std::nullopt;
  FreeSpaceMap map;
  map.clusterBytes = uint64_t{l->sectorsPerCluster} * l->bytesPerSector;
  const uint64_t end = l->dataStart + l->clusters * l->sectorsPerCluster;
  uint64_t at = l->dataStart;
  for (const auto& [start, count] : used) {
    if (start + count <= at) continue;
    if (start > at) map.free.push_back({at * l->bytesPerSector, (start - at) * l->bytesPerSector});
    at = start + count;
  }
  if (at < end) map.free.push_back({at * l->bytesPerSector, (end - at) * l->bytesPerSector});
  return map;
}

}  // namespace

std::optional<FreeSpaceMap> FreeSpaceMap::Read(CDiskIO* device, uint64_t targetBytes, Refusal* why) {
  Refusal refusal = Refusal::NoMap;
  std::optional<FreeSpaceMap> map;
  char boot[512] = {};
  VolumeReader reader(device, 0);
  const bool read = device && reader.Read(0, boot, sizeof boot);
  // A disk with a partition table has its volumes in its partitions; a
  // boot sector in front of the table is a former volume's, and so is the
  // FAT behind it.
  if (read && reader.BlockSize() != 0 &&
      vc::MbrTableRule::holdsTable(reinterpret_cast<const uint8_t*>(boot), targetBytes / reader.BlockSize())) {
    refusal = Refusal::PartitionTable;
  } else if (read) {
    const std::string_view name(boot + 3, 8);
    map = name == "NTFS    "    ? readNtfs(device, targetBytes, refusal)
          : name == "EXFAT   " ? readExFat(device, targetBytes, refusal)
                                : readFat(device, targetBytes, refusal);
  }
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
