// The macOS way: partition the target, restore what the restore tool can
// copy, free the rest of a much larger target, copy the remaining partitions
// raw. Each source partition goes to the target partition the layout made
// for it.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Task/CTaskProgress.h"

namespace {

constexpr char kDiskTool[] = "/usr/sbin/diskutil";
constexpr int32_t kRestoreShare = 20;    // points of the band the restore pass leaves to the raw pass
constexpr uint32_t kRawStageSeconds = 20;
constexpr double kBytesPerVelocityUnit = 104857600.0;  // 100 MiB

std::string typeOf(const ocsPartitionInfo& p) { return p.partitionType.value_or(""); }

uint32_t expectedSeconds(uint64_t usedBytes, uint64_t ioVelocity) {
  const double seconds = static_cast<double>(usedBytes) / kBytesPerVelocityUnit * static_cast<double>(ioVelocity) / 1000.0;
  return static_cast<uint32_t>(std::clamp(seconds, 0.0, static_cast<double>(std::numeric_limits<uint32_t>::max())));
}

uint32_t stageEnd(int32_t start, int32_t share) { return static_cast<uint32_t>(std::max(start, start + share - 1)); }

}  // namespace

struct CloneOperation::Pass {
  std::string sourceDisk;                // identifier of the whole source disk
  std::vector<ocsPartitionInfo> source;  // by offset; failed restores become "UnKnown"
  std::vector<ocsPartitionInfo> target;  // as the device layer lists them
  CloneLayout::Pairing pairing;
  bool ntfsRaw = false;  // the system cannot write NTFS: NTFS partitions go raw
  int32_t restored = 0;

  bool restorable(size_t i) const {
    const std::string type = typeOf(source[i]);
    return isKnownPart(source[i].identifier.value_or(""), type) && !(ntfsRaw && type.find("NTFS") != std::string::npos);
  }
  const ocsPartitionInfo* targetOf(size_t i) const {
    const auto& to = pairing.targetOf;
    return i < to.size() && to[i] && *to[i] < target.size() ? &target[*to[i]] : nullptr;
  }
};

bool CloneOperation::macClone(const std::string& source, const std::string& partitionMap,
                              const std::vector<ocsPartitionInfo>& partitions, const std::string& target,
                              uint64_t targetSize, uint64_t ioVelocity) {
  // Refused before the disk tool writes anything.
  if (!blockSizesMatch(source, target)) return false;
  Pass pass;
  pass.sourceDisk = source;
  pass.source = CloneLayout::ordered(partitions);
  std::vector<std::string> args;
  pass.ntfsRaw = macPreHandle(pass.source, partitionMap, target, targetSize, args);
  // Every check runs before the disk tool writes: the layout, its pairing
  // with the target the disk tool will make, the EFI partition's way.
  if (!layout_ || !CloneLayout::pair(*layout_, pass.source, CloneLayout::expectedTarget(*layout_, targetSize))) {
    OcLog::Error("the target is too small for the source's partitions");
    Fail(kOutOfBounds);
    return false;
  }
  const std::optional<EfiWay> efi = planEfi(pass.source, target);
  if (!efi) return false;
  const bool partitioned = initDstPartitionByTool2(args);
  if (Stopped()) return false;
  if (!partitioned) {
    Fail(kPartitionMapError);
    return false;
  }
  Wait(std::chrono::seconds(1));
  getNewPartitions(pass.target, target);
  auto pairing = CloneLayout::pair(*layout_, pass.source, pass.target);
  if (!pairing) {
    OcLog::Error("the target's partitions do not match the layout asked for");
    Fail(kPartitionMapError);
    return false;
  }
  pass.pairing = std::move(*pairing);
  const auto& efiTarget = pass.pairing.efi;
  if (*efi != EfiWay::None &&
      !copyEfi(*efi, pass.source.front(), efiTarget ? &pass.target[*efiTarget] : nullptr, target)) {
    return false;
  }
  if (!restorePass(pass, partitionMap, ioVelocity)) return false;
  if (layout_->extra) {
    if (Stopped()) return false;
    freeSpace(pass);
  }
  Wait(std::chrono::seconds(1));
  return rawPass(pass, target);
}

bool CloneOperation::restorePass(Pass& pass, const std::string& partitionMap, uint64_t ioVelocity) {
  auto n = static_cast<int32_t>(pass.source.size());
  for (size_t i = 0; i < pass.source.size(); ++i) {
    if (Stopped()) return false;
    if (CloneLayout::isEfi(pass.source[i])) {
      --n;
      continue;
    }
    progressSubPrpo_ = (progressProportion_ - kRestoreShare) / std::max(n, 1);
    if (pass.restorable(i) && !restoreOne(pass, i, partitionMap, ioVelocity)) return false;
  }
  return true;
}

bool CloneOperation::restoreOne(Pass& pass, size_t index, const std::string& partitionMap, uint64_t ioVelocity) {
  ocsPartitionInfo& from = pass.source[index];
  const ocsPartitionInfo* to = pass.targetOf(index);
  if (!to) {
    Fail(kPartitionMapError);
    return false;
  }
  setStep(TASK_PROGRESSTYPE_TIMED_STEPPED, static_cast<uint32_t>(progressStart_),
          stageEnd(progressStart_, progressSubPrpo_), kStepCopyingVolume,
          expectedSeconds(from.partitionUsedSize, ioVelocity));
  asyncEndFlag_.store(false);
  const std::string subUUIDs = from.subUUIDs.value_or("");
  const std::string sourceId = from.identifier.value_or("");
  const std::string targetId = to->identifier.value_or("");
  const bool ok = subUUIDs.empty() ? clonePartitionByTool(sourceId, targetId, partitionMap)
                                   : clonePartitionByTool2(sourceId, subUUIDs, targetId, partitionMap);
  if (ok) {
    ++pass.restored;
  } else if (CloneLayout::isMbr(partitionMap)) {
    return false;  // the restore reported its code
  } else {
    from.partitionType = "UnKnown";  // the raw pass copies it
  }
  sendProgress(3, 100);
  Wait(std::chrono::seconds(2));
  progressStart_ += progressSubPrpo_;
  return true;
}

// The extra partition becomes free space; whatever the disk tool answers,
// the clone goes on.
void CloneOperation::freeSpace(const Pass& pass) {
  if (!pass.pairing.extra) return;
  const std::string id = pass.target[*pass.pairing.extra].identifier.value_or("");
  OcLog::Info("start erase partition:" + id);
  runCmd(kDiskTool, {"eraseVolume", "free", "free", "/dev/" + id});
}

bool CloneOperation::rawPass(Pass& pass, const std::string& target) {
  auto n = static_cast<int32_t>(pass.source.size());
  for (size_t i = 0; i < pass.source.size(); ++i) {
    if (Stopped()) return false;
    if (CloneLayout::isEfi(pass.source[i])) {
      --n;
      continue;
    }
    if (pass.restorable(i)) continue;
    progressSubPrpo_ = (progressProportion_ - progressStart_) / std::max(n - pass.restored, 1);
    if (!rawOne(pass, i, target)) return false;
  }
  return true;
}

bool CloneOperation::rawOne(Pass& pass, size_t index, const std::string& target) {
  const ocsPartitionInfo& from = pass.source[index];
  const ocsPartitionInfo* to = pass.targetOf(index);
  if (!to) {
    Fail(kPartitionMapError);
    return false;
  }
  setStep(TASK_PROGRESSTYPE_ABSOLUTE, static_cast<uint32_t>(progressStart_), stageEnd(progressStart_, progressSubPrpo_),
          kStepCopyingVolume, kRawStageSeconds);
  CDiskIO sourceIo("/dev/" + from.identifier.value_or(""), env_.nodes);
  runCmd(kDiskTool, {"unmountDisk", "force", "/dev/" + target});
  CDiskIO targetIo("/dev/" + target, env_.nodes);
  const int blockSize = targetIo.GetBlockSize();
  const auto perSector = static_cast<uint16_t>(std::clamp(blockSize, 0, 0xFFFF));
  const bool whole = holdsVolumeSet(pass.sourceDisk, from.partitionOffset);
  if (!clonePartitionByIO(sourceIo, 0, targetIo, to->partitionOffset, from.partitionSize, perSector, whole) ||
      !keepNtfsBackupBoot(sourceIo, targetIo, *to, from.partitionSize, perSector) || !flushed(targetIo) ||
      !growNtfs(from, *to, index)) {
    return false;
  }
  progressStart_ += progressSubPrpo_;
  return true;
}

// A volume the layout gave a larger partition fills it, so the target's page
// shows what its file system can hold. The layout asked for growth only where
// it can be done; a grow that fails all the same fails the clone.
bool CloneOperation::growNtfs(const ocsPartitionInfo& from, const ocsPartitionInfo& to, size_t index) {
  const CloneLayout::Entry* entry = layout_ ? CloneLayout::entryOf(*layout_, index) : nullptr;
  if (!entry || !entry->growsNtfs || to.partitionSize <= from.partitionSize) return true;
  const std::string partition = "/dev/" + to.identifier.value_or("");
  OcLog::Info("growing the NTFS volume of " + partition);
  std::string why;
  if (ntfsGrower_->Grow(partition, &isStop_, &why)) return true;
  if (Stopped()) return false;
  OcLog::Error("the NTFS volume of " + partition + " could not be grown: " + why);
  Fail(kWriteError);
  return false;
}

// An NTFS volume keeps its backup boot sector right after its last sector;
// in a larger target partition the checkers look for it in the partition's
// last sector, so it goes there too (outside the volume, nothing is lost).
bool CloneOperation::keepNtfsBackupBoot(CDiskIO& source, CDiskIO& target, const ocsPartitionInfo& to,
                                        uint64_t sourceSize, uint16_t perSector) {
  if (to.partitionSize <= sourceSize || perSector == 0) return true;
  std::vector<uint8_t> boot(perSector, 0);
  if (source.ReadAt(0, boot.data(), boot.size()) != static_cast<int64_t>(boot.size())) {
    Fail(kReadError);
    return false;
  }
  if (std::string(reinterpret_cast<const char*>(boot.data()) + 3, 8).find("NTFS") == std::string::npos) return true;
  const uint64_t last = (to.partitionOffset + to.partitionSize) / perSector - 1;
  if (target.WriteAt(last, boot.data(), boot.size()) != static_cast<int64_t>(boot.size())) return writeFailed(target);
  return true;
}
