// The EFI system partition of the macOS way. The disk tool makes the
// target's own, empty; the source's volume (boot loaders: a Windows boot
// manager, GRUB, rEFInd) goes into it: by its used clusters when the
// source's partition fits there, else its tree of folders and files, every
// directory entry as its own bytes (FatTreeCopy).
#include <algorithm>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibDiskClone/FatTreeCopy.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Task/CTaskProgress.h"

namespace {

constexpr char kDiskTool[] = "/usr/sbin/diskutil";
constexpr uint32_t kEfiStageSeconds = 20;

// Only a read that failed is a read error; every other refusal says what it found.
CloneOperation::Failure efiFailure(FatTreeCopy::Outcome outcome) {
  switch (outcome) {
    case FatTreeCopy::Outcome::TooLarge: return CloneOperation::kEfiFilesTooLarge;
    case FatTreeCopy::Outcome::FolderTooLong: return CloneOperation::kEfiFolderTooLong;
    case FatTreeCopy::Outcome::Damaged: return CloneOperation::kEfiVolumeDamaged;
    case FatTreeCopy::Outcome::PastPartition: return CloneOperation::kEfiVolumePastPartition;
    case FatTreeCopy::Outcome::NotFat: return CloneOperation::kEfiNoFatVolume;
    default: return CloneOperation::kReadError;
  }
}

}  // namespace

// Before the disk tool writes: what the source's files need is worked out
// from its own FAT, since the disk tool's summary of an unmounted FAT volume
// says nothing of its use.
std::optional<CloneOperation::EfiWay> CloneOperation::planEfi(const std::vector<ocsPartitionInfo>& source,
                                                                const std::string& target) {
  if (source.empty() || !isMacGPT(source.front())) return EfiWay::None;
  const ocsPartitionInfo& efi = source.front();
  if (efi.partitionSize <= CloneLayout::kEfiBytes) return EfiWay::Clusters;
  CDiskIO sourceIo("/dev/" + efi.identifier.value_or(""), env_.nodes);
  CDiskIO targetIo("/dev/" + target, env_.nodes);
  const CloneLayout::EfiVolume room = CloneLayout::efiVolume(static_cast<uint32_t>(std::max(targetIo.GetBlockSize(), 0)));
  efiTree_ = std::make_unique<FatTreeCopy>();
  std::string why;
  const FatTreeCopy::Outcome outcome = efiTree_->Plan(sourceIo, efi.partitionSize, room, &why);
  if (outcome == FatTreeCopy::Outcome::Planned) return EfiWay::Files;
  OcLog::Error("the EFI system partition cannot be copied: " + why);
  if (failureReason_ && !efiTree_->RefusedPath().empty()) failureReason_(efiTree_->RefusedPath());
  Fail(efiFailure(outcome));
  return std::nullopt;
}

bool CloneOperation::copyEfi(EfiWay way, const ocsPartitionInfo& from, const ocsPartitionInfo* efi,
                             const std::string& target) {
  if (way == EfiWay::None) return true;
  if (Stopped()) return false;
  if (!efi) {
    OcLog::Error("the disk tool made no EFI system partition on the target");
    Fail(kPartitionMapError);
    return false;
  }
  const ocsPartitionInfo& to = *efi;
  setStep(TASK_PROGRESSTYPE_ABSOLUTE, static_cast<uint32_t>(progressStart_), static_cast<uint32_t>(progressStart_),
          kStepInitializingTarget, kEfiStageSeconds);
  runCmd(kDiskTool, {"unmountDisk", "force", "/dev/" + target});
  if (way == EfiWay::Files) return copyEfiFiles(from.identifier.value_or(""), to.identifier.value_or(""));
  if (to.partitionSize < from.partitionSize) {
    Fail(kOutOfBounds);
    return false;
  }
  CDiskIO sourceIo("/dev/" + from.identifier.value_or(""), env_.nodes);
  CDiskIO targetIo("/dev/" + target, env_.nodes);
  const auto perSector = static_cast<uint16_t>(std::clamp(targetIo.GetBlockSize(), 0, 0xFFFF));
  return clonePartitionByIO(sourceIo, 0, targetIo, to.partitionOffset, from.partitionSize, perSector) &&
         flushed(targetIo);
}

bool CloneOperation::copyEfiFiles(const std::string& from, const std::string& to) {
  CDiskIO source("/dev/" + from, env_.nodes);
  CDiskIO target("/dev/" + to, env_.nodes);
  std::string why = "no tree was planned";
  const FatTreeCopy::Written written =
      efiTree_ ? efiTree_->Write(source, target, &isStop_, &why) : FatTreeCopy::Written::Refused;
  if (written == FatTreeCopy::Written::Whole) return true;
  if (Stopped()) return false;
  OcLog::Error("the files of the EFI system partition could not be copied: " + why);
  if (written == FatTreeCopy::Written::WriteFailed && target.WriteError() && failureReason_) {
    failureReason_(target.WriteErrorText());
  }
  Fail(written == FatTreeCopy::Written::ReadFailed ? kReadError : kWriteError);
  return false;
}
