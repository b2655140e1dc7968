// The target's layout: the disk tool's partitioning, the system's NTFS
// support, and the target's partition records read back afterwards.
#include <algorithm>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/Log/OcLog.h"

namespace {

// Turns a partition list into the disk tool's arguments, runs them, and turns the disk's storages
// back into partition records. macPreHandle must come first: it stores the layout in layout_ and
// fills the arguments that initDstPartitionByTool2 runs. getNewPartitions then reads the target,
// so its records are current only after that run has ended.
constexpr char kDiskTool[] = "/usr/sbin/diskutil";

// An entry that is neither container nor volume yields a default record.
ocsPartitionInfo recordOf(const TwkStorageEntry& storage) {
  ocsPartitionInfo info;
  if (storage.stType == TwkStorageEntry::kContainer) {
    const auto& c = static_cast<const TwkContainerEntry&>(storage);
    info.identifier = c.diskIdentifier.value_or("");
    info.partitionName = c.containerName.value_or("");
    info.partitionType = "container";
    // Negative values become 0 before the cast; -1 would otherwise turn into 2^64 - 1.
    info.partitionOffset = static_cast<uint64_t>(std::max<int64_t>(c.partionOffset, 0));
    info.partitionSize = static_cast<uint64_t>(std::max<int64_t>(c.totalSize, 0));
  } else if (storage.stType == TwkStorageEntry::kVolume) {
    const auto& v = static_cast<const TwkVolumeEntry&>(storage);
    info.identifier = v.diskIdentifier.value_or("");
    info.partitionName = v.volumeName.value_or("");
    info.partitionType = v.filesystemName.value_or("");
    info.partitionOffset = static_cast<uint64_t>(std::max<int64_t>(v.partionOffset, 0));
    info.partitionSize = static_cast<uint64_t>(std::max<int64_t>(v.diskSize, 0));
    info.partitionUsedSize = static_cast<uint64_t>(std::max<int64_t>(v.usedSize, 0));
  }
  return info;
}

}  // namespace

// Returns whether NTFS partitions must be copied raw, not whether it succeeded: false also comes
// back when no layout could be made, so callers have to test layout_ as well.
bool CloneOperation::macPreHandle(const std::vector<ocsPartitionInfo>& partitions, const std::string& partitionMap,
                                  const std::string& target, uint64_t targetSize, std::vector<std::string>& args) {
  args.clear();
  const bool hasNtfs = std::any_of(partitions.begin(), partitions.end(), [](const ocsPartitionInfo& p) {
    return p.partitionType.value_or("").find("NTFS") != std::string::npos;
  });
  // The tool is asked for its file systems only if an NTFS partition is present. No output counts
  // as no NTFS support, which selects the raw pass.
  const bool ntfsRaw = hasNtfs && !ntfsIsWrite(getRecognitionFs().value_or(""));
  // Only the raw pass grows a volume; one the restore tool copies keeps its size.
  layout_ = CloneLayout::make(partitions, partitionMap, targetSize,
                              [&](const ocsPartitionInfo& p) { return ntfsRaw && ntfsCanGrow(p); });
  if (!layout_) return false;
  args = layout_->arguments(target);
  return ntfsRaw;
}

// The grower is checked first, so without it no device is opened.
bool CloneOperation::ntfsCanGrow(const ocsPartitionInfo& partition) {
  if (!ntfsGrower_->Available()) return false;
  // ntfsresize and ntfsfix refuse a volume not shut down cleanly (dirty,
  // hibernated, work in its journal): such a volume keeps its size.
  CDiskIO io("/dev/" + partition.identifier.value_or(""), env_.nodes);
  // The partition's own node is opened, so the volume starts at block 0.
  const AllocationTrust::Answer trust = AllocationTrust::Judge(&io, 0);
  return trust.fileSystem == AllocationTrust::FileSystem::Ntfs && trust.trusted();
}

std::optional<std::string> CloneOperation::getRecognitionFs() {
  return runCmd(kDiskTool, {"listFilesystems"}).output;
}

bool CloneOperation::ntfsIsWrite(const std::string& listing) { return listing.find("NTFS") != std::string::npos; }

bool CloneOperation::partitionIsRecognition(const std::string& fileSystem, const std::string& listing) {
  return listing.find(fileSystem) != std::string::npos;
}

bool CloneOperation::initDstPartitionByTool2(const std::vector<std::string>& args) {
  // Empty arguments mean macPreHandle made no layout; the tool is not started.
  if (args.empty()) return false;
  const CommandResult run = runCmd(kDiskTool, args);
  if (run.output) OcLog::Info(*run.output);
  return run.says("Finished");
}

// Appends to `out` without clearing it, and leaves it as it was if the disk or its storage list is
// absent.
void CloneOperation::getNewPartitions(std::vector<ocsPartitionInfo>& out, const std::string& target) {
  const auto disk = env_.MakeDiskDevice()->getAnPhyDiskByPhyDiskIdentifer(target);
  if (!disk || !disk->allStorages) return;
  for (const auto& storage : *disk->allStorages) {
    // A null storage still adds an empty record, so later records keep their positions in the
    // list.
    out.push_back(storage ? recordOf(*storage) : ocsPartitionInfo{});
  }
}
