/*
 * Works out which blocks of a partitioned source disk a copy must carry, grouped into one stage
 * per partition. Make gathers the table's own blocks from layoutOf, then walks the units of
 * unitsOf in disk order, adding the gap kept before each and the ranges VolumeCopyPlan gives for
 * its contents. merged turns these into sorted, disjoint ranges, which split needs when it cuts
 * them at partition starts. The caller compares partitions() and end() with the target before it
 * writes.
 */
#include "FuncLayer/LibPartitionTable/DiskCopyPlan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/MbrHeader.h"
#include "FuncLayer/LibPartitionTable/MbrPartition.h"
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"
#include "FuncLayer/LibPartitionTable/VolumeSetTypes.h"

namespace {

constexpr uint64_t kGapKeep = 0x20000;  // blocks of a later gap kept before its partition

// [first, first + count) cut to the disk's `total` blocks; nothing when none is left.
std::optional<BlockRange> inside(uint64_t first, uint64_t count, uint64_t total) {
  if (first >= total || count == 0) return std::nullopt;
  // Comparing with total - first avoids a sum that could wrap: of 1000 blocks, a range at 900 with
  // count 200 is cut to 100.
  return BlockRange{first, std::min(count, total - first)};
}

void addInside(std::vector<BlockRange>& to, uint64_t first, uint64_t count, uint64_t total) {
  if (const auto range = inside(first, count, total)) to.push_back(*range);
}

// An MBR entry of type 0 that has a size: the kernel lists it, but its type
// tells nothing of what it holds, so it goes block for block.
bool untyped(const QMX::Partition& p) {
  return dynamic_cast<const QMX::MbrPartition*>(&p) && p.GetType() == QMX::PartitionType::None;
}

}  // namespace

DiskCopyPlan DiskCopyPlan::Make(CDiskIO* source, uint64_t sourceBlocks, QMX::PartitionTable& table) {
  DiskCopyPlan plan;
  std::vector<BlockRange> all = layoutOf(source, sourceBlocks, table);
  uint64_t prevEnd = 0;
  for (const Unit& unit : unitsOf(source, sourceBlocks, table)) {
    const BlockRange& p = unit.range;
    // Everything before the first partition is kept. A later gap keeps at most its last 0x20000
    // (131072) blocks: with prevEnd 1000000 and a partition at 2000000, it starts at 1868928. The
    // inner min stops the subtraction from going below 0.
    const uint64_t gapStart = plan.partitions_.empty() ? 0 : std::max(prevEnd, p.first - std::min(p.first, kGapKeep));
    if (p.first > gapStart) all.push_back({gapStart, p.first - gapStart});
    // The maximum matters for nested or overlapping units: a short one inside a longer one must
    // not move the end back.
    prevEnd = std::max(prevEnd, p.first + p.count);
    plan.partitions_.push_back(p);
    const VolumeCopyPlan volume = unit.volumeSet ? VolumeCopyPlan::Whole(p.first, p.count)
                                                 : VolumeCopyPlan::Make(source, p.first, p.count);
    plan.mapsRefused_ = plan.mapsRefused_ || volume.usedMapRefused();
    all.insert(all.end(), volume.ranges().begin(), volume.ranges().end());
  }
  plan.split(merged(std::move(all)));
  return plan;
}

// The listed partitions and, beside a GPT, every other range sector 0 names
// (a hybrid MBR's entries; the protective one spans the GPT itself).
std::vector<DiskCopyPlan::Unit> DiskCopyPlan::unitsOf(CDiskIO* source, uint64_t sourceBlocks,
                                                      QMX::PartitionTable& table) {
  std::vector<Unit> units;
  for (uint64_t i = 0; i < table.GetPartitionCount(); ++i)
    if (const QMX::Partition* p = table.GetPartition(static_cast<int>(i)))
      units.push_back({{p->GetFirstLBA(), p->GetLengthLBA()}, QMX::HoldsVolumeSet(*p) || untyped(*p)});
  const int blockSize = source ? source->GetBlockSize() : 0;
  std::vector<uint8_t> block(static_cast<size_t>(std::max(blockSize, 0)));
  // If block 0 cannot be read in full, the listed partitions alone make up the units.
  if (dynamic_cast<QMX::GptPartitionTable*>(&table) && block.size() >= sizeof(QMX::MbrHeader) &&
      source->ReadAt(0, block.data(), block.size()) == static_cast<int64_t>(block.size())) {
    QMX::MbrHeader mbr;
    std::memcpy(&mbr, block.data(), sizeof mbr);
    for (const QMX::MbrPartitionEntry& e : mbr.entries) {
      if (e.type == QMX::kProtectiveType || e.firstSector == 0) continue;
      const auto range = inside(e.firstSector, e.sectorCount, sourceBlocks);
      if (!range) continue;
      const bool whole = QMX::IsVolumeSetMbrType(e.type) || QMX::IsExtendedType(e.type) || e.type == 0;
      // A range named by both tables stays one unit, so it gets one stage, and it goes whole if
      // either table's type asks for that.
      auto same = std::find_if(units.begin(), units.end(), [&](const Unit& u) { return u.range == *range; });
      if (same != units.end()) {
        same->volumeSet = same->volumeSet || whole;
      } else {
        units.push_back({*range, whole});
      }
    }
  }
  std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.range.first < b.range.first; });
  return units;
}

// The table's own blocks: every EBR read, a GPT's primary header and array.
std::vector<BlockRange> DiskCopyPlan::layoutOf(CDiskIO* source, uint64_t sourceBlocks, QMX::PartitionTable& table) {
  std::vector<BlockRange> ranges;
  if (const auto* mbr = dynamic_cast<const QMX::MbrPartitionTable*>(&table)) {
    for (uint64_t ebr : mbr->GetExtendedBootRecords()) addInside(ranges, ebr, 1, sourceBlocks);
  }
  const int blockSize = source ? source->GetBlockSize() : 0;
  if (const auto* gpt = dynamic_cast<const QMX::GptPartitionTable*>(&table); gpt && blockSize > 0) {
    const QMX::GPTHeader& h = gpt->GetMainHeader();
    if (h.myLBA == 1) {
      // Widened to 64 bits before multiplying, then rounded up to blocks: 128 entries of 128 bytes
      // are 16384 bytes, 32 blocks of 512 or 4 of 4096.
      const uint64_t arrayBytes = uint64_t{h.numEntries} * h.entrySize;
      addInside(ranges, 1, 1, sourceBlocks);
      addInside(ranges, h.entriesLBA, (arrayBytes + blockSize - 1) / blockSize, sourceBlocks);
    }
  }
  return ranges;
}

std::vector<BlockRange> DiskCopyPlan::merged(std::vector<BlockRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const BlockRange& a, const BlockRange& b) { return a.first < b.first; });
  std::vector<BlockRange> out;
  for (const BlockRange& r : ranges) {
    if (r.count == 0) continue;
    // Touching ranges join too: {0, 10} and {10, 5} become {0, 15}. The maximum below keeps a
    // longer range that already covers the new one.
    if (!out.empty() && r.first <= out.back().first + out.back().count) {
      out.back().count = std::max(out.back().count, r.first + r.count - out.back().first);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

void DiskCopyPlan::split(const std::vector<BlockRange>& ranges) {
  // At least one stage exists even without partitions; the caller divides its progress points by
  // this number.
  stages_.assign(std::max<size_t>(partitions_.size(), 1), Stage());
  size_t s = 0;
  for (BlockRange r : ranges) {
    while (r.count) {
      while (s + 1 < partitions_.size() && partitions_[s + 1].first <= r.first) ++s;
      const uint64_t next = s + 1 < partitions_.size() ? partitions_[s + 1].first : std::numeric_limits<uint64_t>::max();
      // With partitions at 100 and 200, the range {0, 250} becomes {0, 200} in the first stage and
      // {200, 50} in the second. A gap therefore counts towards the partition before it.
      const uint64_t n = std::min(r.count, next - r.first);
      stages_[s].ranges.push_back({r.first, n});
      stages_[s].blocks += n;
      r.first += n;
      r.count -= n;
    }
  }
}

uint64_t DiskCopyPlan::end() const {
  // Ranges within a stage ascend, so its last one reaches furthest; a plan without ranges gives 0.
  uint64_t end = 0;
  for (const Stage& s : stages_)
    if (!s.ranges.empty()) end = std::max(end, s.ranges.back().first + s.ranges.back().count);
  return end;
}
