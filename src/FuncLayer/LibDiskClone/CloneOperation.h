// CloneOperation: the disk clone engine. Copies a whole source disk onto a
// whole target disk, one of two ways:
//
//   the macOS way   checks that the target takes the layout (every partition
//                   paired with one at least as large, as the disk tool will
//                   lay them out) and that the EFI volume can go over, and
//                   refuses before the first write if not; rebuilds the
//                   source's layout on the target with the disk tool, puts the
//                   source's EFI volume into the EFI partition the disk tool
//                   made (used clusters, or its folders and files, every
//                   directory entry as its own bytes, when the source's
//                   partition is larger: what they need on the target is
//                   worked out from the source's own FAT before the disk
//                   tool runs), copies every partition it can
//                   with the restore tool,
//                   frees the rest of a much larger target, and copies every
//                   remaining partition raw (all of it less the free
//                   clusters of a trusted NTFS or FAT volume; a partition
//                   that may hold several volumes, block for block). A
//                   raw-copied NTFS volume that the layout gave a larger
//                   partition is grown to fill it (NtfsGrower); where it
//                   cannot be grown (no tools or FUSE here, a volume whose
//                   map AllocationTrust does not trust: dirty, hibernated,
//                   work in its journal) its partition is made of its own
//                   size instead;
//   the raw way     the sector copy engine (CCopyDiskPendingOperation) on the
//                   two whole disks: every partition keeps its slot, offset
//                   and size; a target that ends before a partition does is
//                   refused before anything is written.
//
// GPT disks whose first partition is the EFI system partition and APM disks
// go the macOS way; MBR disks (whose layout the disk tool cannot rebuild:
// extended containers, logical partitions, gaps, slots out of disk order)
// and every other GPT disk go the raw way.
//
// Progress goes only through the task's CTaskProgress: the task has shown 1
// and 5; copying takes 6..95; a run that succeeds ends with 100. A failure or
// a stop reports one negative code and the run answers false; every later
// value is dropped by the task's end latch. Codes are in Failure. Every
// partition it writes itself is flushed before the next step (a grow, the
// next partition) and before 100; a write the device failed, at the write or
// at the flush, is kWriteError, and the failure reason hears what it was
// ("the disk did not take a write: Input/output error") first.
//
// Tools run with argv (never a shell), always the simulated system's own
// (SimulatedTool), and count as successful only with exit status 0 and the
// words the disk tool or the restore tool print on success.
//
// Threads: doClone runs the whole clone on the caller's thread. setIsStop may
// be called from any thread at any time (an atomic flag, polled between
// partitions, runs of used clusters and 4 MiB chunks, and forwarded to a
// running sector copy). The progress engine and the environment's members
// are lent and must outlive the run. One object serves one run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/ocsPartitionInfo.h"
#include "FuncLayer/LibDiskClone/CloneEnvironment.h"
#include "FuncLayer/LibDiskClone/CloneLayout.h"

class CDiskIO;
class CTaskProgress;
class FatTreeCopy;
class CCopyDiskPendingOperation;

class CloneOperation {
 public:
  // Reported as absolute values (negative 32-bit numbers).
  enum Failure : uint32_t {
    kAsrCopyError = 0xFEFFFFF1,          // a restore failed on an MBR source
    kPartitionMapError = 0xFEFFFFF2,     // the target's layout could not be made
    kInterrupted = 0xFEFFFFF5,           // stopped
    kWriteError = 0xFEFFFFF6,            // a short or failed write
    kReadError = 0xFEFFFFF7,             // a short or failed read
    kOutOfBounds = 0xFEFFFFF8,           // a range outside a device or its target partition
    kSectorSizeInconsistent = 0xFEFFFFF9,  // the disks' block sizes differ (or are 0)
    // The EFI volume read without error and cannot be copied file by file:
    kEfiFolderTooLong = 0xFEFFFFEE,      // a folder longer than FAT allows; the reason names it
    kEfiVolumePastPartition = 0xFEFFFFED,  // the volume claims more sectors than its partition holds
    kEfiVolumeDamaged = 0xFEFFFFEC,      // a chain broken, short or looping; the reason names where
    kEfiNoFatVolume = 0xFEFFFFEB,        // the partition holds no FAT16 or FAT32 volume
    kEfiFilesTooLarge = 0xFEFFFFEA,      // its files need more than the target's EFI volume offers
  };
  // Hears what a failure names, before its code is reported, on the run's
  // thread: the path of the EFI folder or file for kEfiFolderTooLong and
  // kEfiVolumeDamaged, and for kWriteError the write the disk did not take,
  // in the system's words.
  using FailureReason = std::function<void(const std::string& reason)>;
  // Step codes of twk_TASKSTEPCODE_DISKCLONE.
  enum StepCode : uint32_t {
    kStepPreparing = 0,
    kStepInitializing = 1,
    kStepCopyingData = 2,
    kStepCopyingVolume = 3,
    kStepInitializingTarget = 4,
  };
  static constexpr uint64_t kChunkBytes = 4u << 20;

  // The output and exit status of one tool run; exitStatus -1 when the tool
  // could not be started or a signal ended it.
  struct CommandResult {
    int exitStatus = -1;
    std::optional<std::string> output;  // absent when the bytes are not UTF-8
    bool says(const char* words) const;  // exit status 0 and the words in the output
  };

  explicit CloneOperation(CloneEnvironment env = {});
  ~CloneOperation();
  CloneOperation(const CloneOperation&) = delete;
  CloneOperation& operator=(const CloneOperation&) = delete;

  // --- properties -------------------------------------------------------
  void setFd(int32_t fd) { client_fd_ = fd; }
  int32_t client_fd() const { return client_fd_; }
  void setTaskProgress(CTaskProgress* progress) { taskProgress_ = progress; }
  CTaskProgress* taskProgress() const { return taskProgress_; }
  void setFailureReason(FailureReason reason) { failureReason_ = std::move(reason); }
  void setIsStop(bool stop);
  bool isStop() const { return isStop_.load(); }
  // The progress window; read and written by the run's thread only.
  int32_t progressStart() const { return progressStart_; }
  void setProgressStart(int32_t value) { progressStart_ = value; }
  int32_t progressSubPrpo() const { return progressSubPrpo_; }
  void setProgressSubPrpo(int32_t value) { progressSubPrpo_ = value; }
  int32_t progressProportion() const { return progressProportion_; }
  int32_t progressEnd() const { return progressEnd_; }
  int32_t progressHistoryValue() const { return progressHistoryValue_; }
  bool asyncEndFlag() const { return asyncEndFlag_.load(); }
  uint64_t tmpCopyLen() const { return tmpCopyLen_; }
  uint64_t tmpCopyCount() const { return tmpCopyCount_; }
  uint64_t lastTime() const { return lastTime_; }

  // --- the run --------------------------------------------------------------
  // Identifiers without "/dev/" (disk2); sizes in bytes. True when the clone
  // ended with 100.
  bool doClone(const std::string& source, uint64_t sourceSize, const std::string& partitionMap,
               const std::vector<ocsPartitionInfo>& partitions, const std::string& target, uint64_t targetSize,
               uint64_t ioVelocity);
  bool macClone(const std::string& source, const std::string& partitionMap,
                const std::vector<ocsPartitionInfo>& partitions, const std::string& target, uint64_t targetSize,
                uint64_t ioVelocity);
  bool winClone(const std::string& source, const std::string& partitionMap, const std::string& target);
  static bool isMacGPT(const ocsPartitionInfo& partition);
  static bool isMacMBR(const std::vector<ocsPartitionInfo>& partitions);
  static bool isKnownPart(const std::string& identifier, const std::string& type);

  // --- frame ----------------------------------------------------------------
  bool setStep(uint32_t type, uint32_t start, uint32_t end, uint32_t code, uint32_t seconds);
  // Kind 3: a percentage of the current stage; any other kind: an absolute
  // value (negative: a failure code).
  bool sendProgress(int32_t kind, int32_t value);
  // Runs a system tool (by its macOS path) with `args`, standard output and
  // standard error together, to its end.
  CommandResult runCmd(const std::string& launchPath, const std::vector<std::string>& args);

  // --- target layout ----------------------------------------------------------
  // Plans the target's layout (kept for the pairing) and fills `args`; true
  // when NTFS partitions must be copied raw because the system cannot write
  // NTFS. False with `args` empty when the layout cannot be planned.
  bool macPreHandle(const std::vector<ocsPartitionInfo>& partitions, const std::string& partitionMap,
                    const std::string& target, uint64_t targetSize, std::vector<std::string>& args);
  std::optional<std::string> getRecognitionFs();
  static bool ntfsIsWrite(const std::string& listing);
  static bool partitionIsRecognition(const std::string& fileSystem, const std::string& listing);
  // True when the disk tool exited with 0 and said "Finished".
  bool initDstPartitionByTool2(const std::vector<std::string>& args);
  // Appends one record per storage object of the target disk, in the device
  // layer's order (empty records for other kinds).
  void getNewPartitions(std::vector<ocsPartitionInfo>& out, const std::string& target);

  // --- restore tool -----------------------------------------------------------
  // True when the restore tool exited with 0 and said "successfully".
  bool clonePartitionByTool(const std::string& source, const std::string& target, const std::string& partitionMap);
  bool clonePartitionByTool2(const std::string& source, const std::string& subUUIDs, const std::string& target,
                             const std::string& partitionMap);
  // One chunk of the restore tool's "PINF" progress output.
  void parseRestoreOutput(const std::string& chunk);

  // --- raw copy ---------------------------------------------------------------
  // Copies the partition at `sourcePos` of `source` to `targetPos` of
  // `target`: all of it less the free clusters of a trusted NTFS or FAT
  // volume (VolumeCopyPlan), or block for block when `whole` (a partition
  // that may hold several volumes). Positions and size in bytes, multiples
  // of `perSector`, which both devices must use.
  bool clonePartitionByIO(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos, uint64_t size,
                          uint16_t perSector, bool whole = false);
  // Copies one byte range in chunks of 4 MiB; any short read or write, or a
  // range outside either device, ends it with its code.
  bool copyBySector(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos, uint64_t size,
                    uint16_t perSector);
  // Flushes what was written through `target`, as each raw copy does before
  // its next step; a write the device failed, then or before, fails the run
  // with kWriteError and the system's words.
  bool flushed(CDiskIO& target);

 private:
  struct Pass;  // counters of one macOS-way run
  // How the source's EFI system partition reaches the empty one the disk
  // tool makes: by its used clusters when it fits there, else file by file.
  enum class EfiWay { None, Clusters, Files };

  bool blockSizesMatch(const std::string& source, const std::string& target);
  bool restorePass(Pass& pass, const std::string& partitionMap, uint64_t ioVelocity);
  bool restoreOne(Pass& pass, size_t index, const std::string& partitionMap, uint64_t ioVelocity);
  void freeSpace(const Pass& pass);
  bool rawPass(Pass& pass, const std::string& target);
  bool rawOne(Pass& pass, size_t index, const std::string& target);
  // Nullopt, with the failure reported, when the EFI volume cannot go over
  // into the one the disk tool will make on `target`.
  std::optional<EfiWay> planEfi(const std::vector<ocsPartitionInfo>& source, const std::string& target);
  bool copyEfi(EfiWay way, const ocsPartitionInfo& from, const ocsPartitionInfo* efi, const std::string& target);
  bool copyEfiFiles(const std::string& from, const std::string& to);
  bool holdsVolumeSet(const std::string& sourceDisk, uint64_t offset);
  bool keepNtfsBackupBoot(CDiskIO& source, CDiskIO& target, const ocsPartitionInfo& to, uint64_t sourceSize,
                          uint16_t perSector);
  // For the layout: the NTFS volume of `partition` can be grown here.
  bool ntfsCanGrow(const ocsPartitionInfo& partition);
  bool growNtfs(const ocsPartitionInfo& from, const ocsPartitionInfo& to, size_t index);
  bool restored(const CommandResult& run, const std::string& partitionMap);
  bool writeFailed(CDiskIO& target);
  bool copyStarts(CDiskIO& source, uint64_t sourcePos, CDiskIO& target, uint64_t targetPos, uint64_t size,
                  uint16_t perSector);
  void reportStage();
  bool Stopped();
  void Fail(uint32_t code);
  void Wait(std::chrono::milliseconds duration) const;

  const CloneEnvironment env_;
  int32_t client_fd_ = 0;
  CTaskProgress* taskProgress_ = nullptr;
  FailureReason failureReason_;
  std::atomic<bool> isStop_{false};
  int32_t progressEnd_ = 0;
  int32_t progressStart_ = 0;
  int32_t progressProportion_ = 0;
  int32_t progressSubPrpo_ = 0;
  int32_t progressHistoryValue_ = 0;
  std::atomic<bool> asyncEndFlag_{false};
  uint64_t tmpCopyLen_ = 0;
  uint64_t tmpCopyCount_ = 0;
  uint64_t lastTime_ = 0;

  std::optional<CloneLayout::Plan> layout_;  // of the current macOS-way run
  std::shared_ptr<NtfsGrower> ntfsGrower_;
  std::unique_ptr<FatTreeCopy> efiTree_;  // the EFI volume's tree, planned before the disk tool runs
  std::vector<uint8_t> buffer_;

  // Guards sectorCopy_, so a stop reaches a raw-way copy that is running.
  std::mutex sectorCopyLock_;
  CCopyDiskPendingOperation* sectorCopy_ = nullptr;
};
