#include "FuncLayer/DiskParse/VolumeCopyPlan.h"

#include <algorithm>
#include <string_view>

#include "FuncLayer/DiskParse/AllocationTrust.h"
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
  plan.ranges_.clear();
  const bool ok = found == Probe::Ntfs ? plan.fromNtfs(source, static_cast<uint32_t>(blockSize))
                                       : plan.fromFat(source, static_cast<uint32_t>(blockSize));
  if (!ok) {
    plan = Whole(first, length);
    plan.refused_ = true;
    return plan;
  }
  plan.kind_ = found == Probe::Ntfs ? Kind::Ntfs : Kind::Fat;
  plan.addBytes(0, 1, static_cast<uint32_t>(blockSize));  // the boot sector, whatever the map says
  plan.normalise();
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

bool VolumeCopyPlan::fromNtfs(CDiskIO* source, uint32_t blockSize) {
  CNtfsParse parser;
  parser.Init(source, first_);
  UsedRunMap units;
  if (!trusted(source, AllocationTrust::FileSystem::Ntfs) || !parser.IsReady() || !parser.GetBitmap(source, units))
    return false;
  const uint64_t sector = parser.GetBytesPerSector();
  const uint64_t unit = 8 * sector * parser.GetSecPerCluster();
  // The backup boot sector lies in the sector after the last counted one.
  const uint64_t backup = parser.GetTotalSectors() * sector;
  if (backup / blockSize >= length_) return false;
  for (const auto& [start, count] : units) addBytes(start * unit, (start + count) * unit, blockSize);
  addBytes(backup, backup + sector, blockSize);
  return true;
}

bool VolumeCopyPlan::fromFat(CDiskIO* source, uint32_t blockSize) {
  CFatParse parser;
  parser.Init(source, first_);
  const std::optional<CFatParse::Layout> layout = parser.GetLayout();
  UsedRunMap runs;
  if (!trusted(source, AllocationTrust::FileSystem::Fat) || !layout || !parser.GetBitmap(runs)) return false;
  const uint64_t sector = layout->bytesPerSector;
  if ((layout->totalSectors * sector + blockSize - 1) / blockSize > length_) return false;
  for (const auto& [start, count] : runs) addBytes(start * sector, (start + count) * sector, blockSize);
  return true;
}

void VolumeCopyPlan::addBytes(uint64_t begin, uint64_t end, uint32_t blockSize) {
  const uint64_t from = begin / blockSize;
  const uint64_t to = std::min((end + blockSize - 1) / blockSize, length_);
  if (from < to) ranges_.push_back({first_ + from, to - from});
}

void VolumeCopyPlan::normalise() {
  std::sort(ranges_.begin(), ranges_.end(), [](const BlockRange& a, const BlockRange& b) { return a.first < b.first; });
  std::vector<BlockRange> merged;
  for (const BlockRange& r : ranges_) {
    if (!merged.empty() && r.first <= merged.back().first + merged.back().count) {
      merged.back().count = std::max(merged.back().count, r.first + r.count - merged.back().first);
    } else {
      merged.push_back(r);
    }
  }
  ranges_ = std::move(merged);
}

uint64_t VolumeCopyPlan::blocks() const {
  uint64_t sum = 0;
  for (const BlockRange& r : ranges_) sum += r.count;
  return sum;
}
