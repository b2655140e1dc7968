/*
 * Works out how the partitions of a source disk go onto a target disk, by calculation alone. make
 * needs the source in offset order, which ordered gives, and returns a Plan whose entries refer to
 * the source by index. From that plan, arguments builds the disk tool's argument list,
 * expectedTarget computes where the partitions should lie, and pair matches the partitions
 * actually found to the entries by position. A nullopt from make or pair means that the layout
 * does not fit or cannot be matched.
 */
#include "FuncLayer/LibDiskClone/CloneLayout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CloneLayout {
namespace {

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Anything smaller than one alignment unit becomes 0.
uint64_t alignDown(uint64_t bytes) { return bytes - bytes % kToolAlign; }

std::string typeOf(const ocsPartitionInfo& p) { return p.partitionType.value_or(""); }

// Bytes the entry of partition `i` asks for.
uint64_t entrySize(const std::vector<ocsPartitionInfo>& source, size_t i, bool mbr, uint64_t targetSize) {
  const ocsPartitionInfo& p = source[i];
  if (mbr) return p.partitionSize;
  // The gap after a partition goes with it.
  if (i + 1 < source.size()) {
    const uint64_t next = source[i + 1].partitionOffset;
    // A partition at 100 with size 50 and its neighbour at 180 asks for 80. When the next offset
    // is not larger, the subtraction would wrap, so the partition's own size is used.
    return next > p.partitionOffset ? next - p.partitionOffset : p.partitionSize;
  }
  const uint64_t size = p.partitionSize + kLastPartitionSlack;
  // The last partition is cut at the end of the target: at offset 900 on a target of 1000 it gets
  // at most 100. The offset must be below targetSize or the subtraction wraps; make checks that
  // before it calls.
  return p.partitionOffset + size > targetSize ? targetSize - p.partitionOffset : size;
}

Entry entryFor(const ocsPartitionInfo& p, size_t index, uint64_t size) {
  const std::string type = typeOf(p);
  if (type == "container" || type == "containerLocker") return {index, "APFS", "tmp", size};
  // Filled later by the restore tool or the raw copy.
  if (contains(type, "NTFS") || type == "BitLocker" || type == "UnKnown") return {index, "ExFAT", "tmp", size};
  const std::string name = p.partitionName.value_or("");
  return {index, fsConvert(type), name.empty() ? "%noformat%" : name, size};
}

}  // namespace

std::string partitionMapConvert(const std::string& map) {
  if (contains(map, "GUID_partition_scheme")) return "GPT";
  if (contains(map, "FDisk_partition_scheme")) return "MBR";
  if (contains(map, "Apple_partition_scheme")) return "APM";
  return "UNKNOWN";
}

std::string fsConvert(const std::string& type) {
  static const std::array<std::pair<const char*, const char*>, 11> table = {{
      {"MS-DOS (FAT32)", "FAT32"},
      {"MS-DOS (FAT16)", "MS-DOS FAT16"},
      {"MS-DOS (FAT12)", "MS-DOS FAT12"},
      {"MS-DOS (FAT)", "MS-DOS FAT"},
      {"APFS (Case-sensitive)", "APFSX"},
      {"Apple_HFS", "HFS"},
      {"Apple_APFS", "APFS"},
      {"Mac OS Extended", "HFS+"},
      {"Mac OS Extended (Case-sensitive)", "HFSX"},
      {"Mac OS Extended (Case-sensitive, Journaled)", "JHFSX"},
      {"Mac OS Extended (Journaled)", "JHFS+"},
  }};
  // The whole text must match, so "Mac OS Extended" does not swallow "Mac OS Extended
  // (Journaled)". A type that is not in the table is returned as it is.
  for (const auto& [from, to] : table) {
    if (type == from) return to;
  }
  return type;
}

EfiVolume efiVolume(uint32_t blockSize) {
  constexpr uint64_t kReserved = 32, kFats = 2, kEntryBytes = 4;
  // Only powers of two from 512 to 4096 pass. 1536 is in range but refused, since 1536 & 1535 is
  // 1024 and not 0.
  if (blockSize < 512 || blockSize > 4096 || (blockSize & (blockSize - 1))) return {};
  const uint64_t data = kEfiBytes / blockSize - kReserved;
  // The first guess of mkfs.fat, then the FATs that guess needs.
  const uint64_t guess = (data * blockSize + kFats * 8) / (blockSize + kFats * kEntryBytes);
  const uint64_t fatBlocks = ((guess + 2) * kEntryBytes + blockSize - 1) / blockSize;
  return {blockSize, data - kFats * fatBlocks, 1};
}

bool isEfi(const ocsPartitionInfo& partition) { return partition.partitionName.value_or("") == "EFI"; }

bool isMbr(const std::string& map) { return contains(map, "FDisk_partition_scheme"); }

std::vector<ocsPartitionInfo> ordered(std::vector<ocsPartitionInfo> partitions) {
  // Partitions with equal offsets keep their listing order.
  std::stable_sort(partitions.begin(), partitions.end(), [](const ocsPartitionInfo& a, const ocsPartitionInfo& b) {
    return a.partitionOffset < b.partitionOffset;
  });
  return partitions;
}

std::optional<Plan> make(const std::vector<ocsPartitionInfo>& source, const std::string& map, uint64_t targetSize,
                         const NtfsGrows& ntfsGrows) {
  Plan plan;
  plan.mapName = partitionMapConvert(map);
  // An unknown map gives a plan without entries, not nullopt, so callers must look at mapName as
  // well.
  if (plan.mapName == "UNKNOWN") return plan;
  const bool mbr = plan.mapName == "MBR";
  for (size_t i = 0; i < source.size(); ++i) {
    const ocsPartitionInfo& p = source[i];
    const bool ntfs = contains(typeOf(p), "NTFS");
    plan.hasNtfs = plan.hasNtfs || ntfs;
    if (p.partitionOffset >= targetSize) return std::nullopt;
    // Without a predicate every NTFS partition counts as one that grows.
    const bool grows = ntfs && (!ntfsGrows || ntfsGrows(p));
    uint64_t size = entrySize(source, i, mbr, targetSize);
    // A volume that will not grow gets no gap or slack, just its own size, cut at the end of the
    // target.
    if (ntfs && !grows) size = std::min(p.partitionSize, targetSize - p.partitionOffset);
    // Skipped after the offset check, so an EFI partition beyond the target still refuses the
    // plan. Entries keep their source index, which is why skipping one does not shift the others.
    if (isEfi(p)) continue;
    // A size of 0 would ask the disk tool for the rest of the disk.
    if (size == 0) return std::nullopt;
    plan.entries.push_back(entryFor(p, i, size));
    plan.entries.back().growsNtfs = grows;
  }
  if (!source.empty()) {
    const ocsPartitionInfo& last = source.back();
    const bool room = last.partitionOffset + last.partitionSize + kFreeSpaceThreshold < targetSize;
    // An MBR map holds four partitions; a fifth would fail the whole layout.
    plan.extra = room && !(mbr && plan.entries.size() >= kMbrMaxPartitions);
  }
  return plan;
}

const Entry* entryOf(const Plan& plan, size_t index) {
  // An EFI partition has no entry and gives nullptr. The pointer leads into `plan` and is valid
  // only as long as its entries are.
  for (const Entry& e : plan.entries)
    if (e.source == index) return &e;
  return nullptr;
}

std::vector<std::string> Plan::arguments(const std::string& target) const {
  std::vector<std::string> args = {"partitionDisk", target, mapName};
  if (mapName == "UNKNOWN") return args;
  for (const Entry& e : entries) {
    args.insert(args.end(), {e.format, e.name, std::to_string(e.size) + "B"});
  }
  // Must come last: its size 0 takes all that the entries before it leave.
  if (extra) args.insert(args.end(), {"%Apple_HFS%", "%noformat%", "0"});
  return args;
}

std::vector<ocsPartitionInfo> expectedTarget(const Plan& plan, uint64_t targetSize) {
  const bool gpt = plan.mapName == "GPT";
  // A GPT target keeps its tail free for the backup table. One too small even for that gets an end
  // of 0, which the cursor check below turns into an empty list.
  const uint64_t end = gpt ? (targetSize > kGptBackupBytes ? alignDown(targetSize - kGptBackupBytes) : 0)
                           : alignDown(targetSize);
  uint64_t cursor = gpt ? kGptFirstByte : kMbrFirstByte;
  std::vector<ocsPartitionInfo> out;
  auto add = [&](const std::string& name, uint64_t bytes) {
    ocsPartitionInfo p;
    p.identifier = "expected";
    p.partitionName = name;
    p.partitionOffset = cursor;
    p.partitionSize = bytes;
    out.push_back(p);
    cursor += bytes;
  };
  // Moves the cursor, so it has to come before `available` is worked out.
  if (gpt) add("EFI", kEfiBytes);
  std::vector<uint64_t> sizes;
  for (const Entry& e : plan.entries) sizes.push_back(alignDown(e.size));
  if (plan.extra) sizes.push_back(0);  // the rest
  uint64_t fixed = 0;
  for (uint64_t s : sizes) fixed += s;
  if (cursor >= end) return {};
  const uint64_t available = end - cursor;
  if (fixed > available) {
    const uint64_t over = fixed - available;
    // A small excess is taken from the last partition, unless the extra one is last, as that has
    // no size of its own to give. If alignment and slack were 10 and 20, sizes 600 and 420 in 1000
    // available would be 20 over, and the last would shrink to 400. The final test leaves more
    // than one alignment unit, so aligning down cannot make it 0.
    if (plan.extra || sizes.empty() || over > kToolSlack || sizes.back() <= over + kToolAlign) return {};
    sizes.back() = alignDown(sizes.back() - over);
    fixed = available;
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    // A size of 0 stands for the remainder after the fixed sizes; if that aligns down to nothing,
    // the layout does not fit.
    const uint64_t bytes = sizes[i] ? sizes[i] : alignDown(available - fixed);
    if (bytes == 0) return {};
    add(i < plan.entries.size() ? plan.entries[i].name : std::string(), bytes);
  }
  return out;
}

std::optional<Pairing> pair(const Plan& plan, const std::vector<ocsPartitionInfo>& source,
                            const std::vector<ocsPartitionInfo>& target) {
  std::vector<size_t> candidates;
  for (size_t i = 0; i < target.size(); ++i) {
    // Partitions without an identifier cannot be addressed and do not count as candidates.
    if (!target[i].identifier.value_or("").empty()) candidates.push_back(i);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](size_t a, size_t b) { return target[a].partitionOffset < target[b].partitionOffset; });
  // The EFI partition the disk tool makes first on a GPT map has no entry.
  Pairing pairing;
  if (plan.mapName == "GPT" && !candidates.empty() && isEfi(target[candidates.front()])) {
    pairing.efi = candidates.front();
    candidates.erase(candidates.begin());
  }
  if (candidates.size() < plan.entries.size()) return std::nullopt;
  pairing.targetOf.resize(source.size());
  for (size_t k = 0; k < plan.entries.size(); ++k) {
    const size_t from = plan.entries[k].source;
    const size_t to = candidates[k];
    // Matching is by position, so the size is the check on it: a target partition smaller than its
    // source refuses the whole pairing.
    if (from >= source.size() || target[to].partitionSize < source[from].partitionSize) return std::nullopt;
    pairing.targetOf[from] = to;
  }
  // With an EFI source 0, entries for sources 1 and 2, and an EFI target followed by three
  // partitions, sources 1 and 2 get targets 1 and 2, and target 3 is the extra one. A missing
  // extra partition does not fail the pairing.
  if (plan.extra && candidates.size() > plan.entries.size()) pairing.extra = candidates[plan.entries.size()];
  return pairing;
}

}  // namespace CloneLayout
