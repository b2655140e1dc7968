#include "FuncLayer/DiskParse/VolumeCopyPlan.h"

#include <algorithm>
#include <string_view>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/VolumeReader.h"

VolumeCopyPlan VolumeCopyPlan::Whole(uint64_t first, uint64_t length) {
  VolumeCopyPlan plan;
  plan.first_ = first;
  plan.length_ = length;
  if (length) plan.ranges_.push_back({first, length});
  return plan;
}

VolumeCopyPlan VolumeCopyPlan::Make(CDiskIO* source, uint64_t first, uint64_t length) {
  VolumeCopyPlan plan = Whole(first, length);
  const Probe found = probe(source, first);
  const int blockSize = source ? source->GetBlockSize() : 0;
  if (found == Probe::Other || blockSize <= 0 || length == 0) return plan;
  const auto bs = static_cast<uint32_t>(blockSize);
  Map map;
  const bool ok = found == Probe::Ntfs ? plan.fromNtfs(source, bs, map) : plan.fromFat(source, bs, map);
  if (!ok) {
    plan.refused_ = true;
    return plan;
  }
  plan.kind_ = found == Probe::Ntfs ? Kind::Ntfs : Kind::Fat;
  plan.subtract(map, bs);
  return plan;
}

// An unreadable boot sector names nothing: the volume is then copied whole,
// and that copy reports the read error.
VolumeCopyPlan::Probe VolumeCopyPlan::probe(CDiskIO* source, uint64_t first) {
  char boot[512] = {};
  VolumeReader reader(source, first);
  if (!source || !reader.Read(0, boot, sizeof boot)) return Probe::Other;
  const std::string_view oem(boot + 3, 8);
  if (oem.find("NTFS") != std::string_view::npos) return Probe::Ntfs;
  if (oem.find("MSDOS5.0") != std::string_view::npos || oem.find("BSD") != std::string_view::npos) return Probe::Fat;
  return Probe::Other;
}

// A volume not shut down cleanly may use clusters its map does not show yet.
bool VolumeCopyPlan::trusted(CDiskIO* source, AllocationTrust::FileSystem expected) const {
  const AllocationTrust::Answer answer = AllocationTrust::Judge(source, first_);
  return answer.trusted() && answer.fileSystem == expected;
}

// The bitmap covers the clusters, from the boot sector on; the backup boot
// sector after the last counted sector must lie in the partition.
bool VolumeCopyPlan::fromNtfs(CDiskIO* source, uint32_t blockSize, Map& map) const {
  CNtfsParse parser;
  parser.Init(source, first_);
  UsedRunMap units;
  if (!trusted(source, AllocationTrust::FileSystem::Ntfs) || !parser.IsReady() || !parser.GetBitmap(source, units))
    return false;
  const uint64_t sector = parser.GetBytesPerSector();
  const uint64_t cluster = parser.GetClusterBytes();
  const uint64_t unit = 8 * cluster;
  if (parser.GetTotalSectors() * sector / blockSize >= length_) return false;
  map.begin = 0;
  map.end = parser.GetTotalSectors() * sector / cluster * cluster;
  for (const auto& [start, count] : units) map.used.emplace_back(start * unit, (start + count) * unit);
  return true;
}

// The FAT covers the data clusters only; what lies before them (reserved
// sectors, FATs, a FAT16 root directory) is never left out.
bool VolumeCopyPlan::fromFat(CDiskIO* source, uint32_t blockSize, Map& map) const {
  CFatParse parser;
  parser.Init(source, first_);
  const std::optional<CFatParse::Layout> layout = parser.GetLayout();
  UsedRunMap runs;
  if (!trusted(source, AllocationTrust::FileSystem::Fat) || !layout || !parser.GetBitmap(runs)) return false;
  const uint64_t sector = layout->bytesPerSector;
  if ((layout->totalSectors * sector + blockSize - 1) / blockSize > length_) return false;
  map.begin = layout->dataStart * sector;
  map.end = std::min(layout->dataStart + layout->clusters * layout->sectorsPerCluster, layout->totalSectors) * sector;
  for (const auto& [start, count] : runs) map.used.emplace_back(start * sector, (start + count) * sector);
  return true;
}

void VolumeCopyPlan::subtract(const Map& map, uint32_t blockSize) {
  std::vector<BlockRange> left;  // blocks from the partition's start, ascending
  auto leaveOut = [&](uint64_t from, uint64_t to) {
    const uint64_t a = std::max<uint64_t>((from + blockSize - 1) / blockSize, 1);  // never the boot sector
    const uint64_t b = std::min<uint64_t>(to / blockSize, length_);
    if (a < b) left.push_back({a, b - a});
  };
  uint64_t cursor = map.begin;
  for (const auto& [from, to] : map.used) {
    if (from >= map.end) break;
    if (from > cursor) leaveOut(cursor, from);
    cursor = std::max(cursor, to);
  }
  if (cursor < map.end) leaveOut(cursor, map.end);
  ranges_.clear();
  uint64_t at = 0;
  for (const BlockRange& r : left) {
    if (r.first > at) ranges_.push_back({first_ + at, r.first - at});
    at = r.first + r.count;
  }
  if (at < length_) ranges_.push_back({first_ + at, length_ - at});
}

uint64_t VolumeCopyPlan::blocks() const {
  uint64_t sum = 0;
  for (const BlockRange& r : ranges_) sum += r.count;
  return sum;
}
