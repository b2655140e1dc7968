// CCopyDiskPendingOperation: copies one whole disk onto another at block level.
//
// What block 0 of the source holds picks the copy:
//   MBR or GPT table   by allocation (DiskCopyPlan): every block some system
//                      reads (the gap before the first partition, every EBR
//                      wherever it lies, GPT headers and arrays, every
//                      partition from its first block to its last, a hybrid
//                      MBR's ranges, the last 0x20000 blocks of each later
//                      gap) less the free clusters of NTFS and FAT volumes
//                      whose maps AllocationTrust trusts; a partition that
//                      may hold several volumes, or an MBR entry of type 0,
//                      goes whole. A GPT copy then writes headers and arrays
//                      for the target's size and, where 0xEE is sector 0's
//                      only entry, the protective entry's size (a hybrid
//                      MBR stays as it was).
//   one NTFS or FAT    the disk less the volume's free clusters, last block
//                      included (block for block where AllocationTrust does
//                      not trust its map).
//   anything else      block for block; also a block 0 that is both a
//                      volume's boot sector and possibly a table, or a volume
//                      that BareVolumeRule does not take for bare (a copy of
//                      less could miss what the other reading holds: onto a
//                      target smaller than the source it is refused); also a
//                      table that lists no partition or cannot be read, an
//                      extended chain that ends abnormally (a loop, a link
//                      off the disk, too many records), an MBR entry that
//                      some systems read and others do not (MbrListing), or
//                      a GPT entry in use that the list leaves out, so that
//                      partitions may be missing. A GPT copied so onto a larger disk gets its
//                      backup half and protective MBR written for the
//                      target's size.
// Tables are read in the disks' own blocks (512 or 4096 bytes). A GPT written
// for the target is read back and checked (both halves, the source's
// partitions); so is a GPT copied block for block onto a disk of any size,
// its backup half where the source's matched its main one. One that does not
// check, or whose read the disk fails, ends the copy with kWriteError. A
// source GPT that does not load is copied as it is, and the log says so.
// Partitions keep their positions: nothing is moved or resized, and a target
// too small for anything planned or for an extended container the table
// names (or for the source, in a block-for-block copy) is refused before
// anything is written.
// Blocks the copy skips are not touched on the target.
//
// Progress and failure go only through the task's CTaskProgress (type 1);
// the engine reports the final value itself: 100, or exactly one negative
// code from the table in the .cpp. Every read and write is made at an
// explicit block and checked for its full length. 100 comes only once the
// target's descriptor was flushed, so every byte copied is on the device; a
// write the device failed, at the write or at the flush, ends the copy with
// kWriteError, and the failure reason hears the system's words first.
//
// Threads: ExecuteTask runs the whole copy on the caller's thread. SetStopFlag
// may be called from any thread at any time (an atomic flag, polled before
// every 4 MiB transfer). The progress engine and DeviceNodes are lent and must
// outlive the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/VolumeCopyPlan.h"
#include "FuncLayer/LibPartitionTable/DiskCopyPlan.h"
#include "FuncLayer/LibPartitionTable/GptOnDisk.h"
#include "FuncLayer/LibPartitionTable/GptTargetHeaders.h"
#include "Platform/DeviceNodes.h"

class CTaskProgress;

namespace QMX {
class PartitionTable;
}

class CCopyDiskPendingOperation {
 public:
  // The failure values reported as progress (negative 32-bit numbers).
  enum Failure : uint32_t {
    kSectorSizeInconsistent = 0xFEFFFFF9,
    kOutOfBounds = 0xFEFFFFF8,
    kReadError = 0xFEFFFFF7,
    kWriteError = 0xFEFFFFF6,
    kInterrupted = 0xFEFFFFF5,
  };

  // `progress` may be null (nothing is reported).
  explicit CCopyDiskPendingOperation(CTaskProgress* progress,
                                     const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared());

  // Hears, on the copy's thread, what a write the disk did not take was ("the
  // disk did not take a write: Input/output error") or why the table read
  // back from the target does not check, before kWriteError, and what a read
  // the disk failed was ("the disk could not be read: …") before kReadError.
  using FailureReason = std::function<void(const std::string& reason)>;

  void SetStopFlag(bool stop) { m_bStop.store(stop); }
  void SetFailureReason(FailureReason reason) { m_failureReason = std::move(reason); }
  // `source`, `target`: device paths of two whole disks (or image files).
  // True when the copy ended well (100 was reported).
  bool ExecuteTask(const std::string& source, const std::string& target, bool sectorBySector);

 private:
  bool Prepare();
  bool Run(bool sectorBySector);
  bool SectorCopy();
  bool MBRCopy();
  bool GPTCopy();
  bool PartitionCopy();
  bool TableCopy(QMX::PartitionTable& table, bool gpt);
  bool FitsBoth(const std::vector<BlockRange>& parts) const;
  bool FitsContainers(QMX::PartitionTable& table) const;
  static uint64_t LastUsedBlock(QMX::PartitionTable& table);
  bool CopyStage(const DiskCopyPlan::Stage& stage, unsigned index);
  bool CopyRanges(const std::vector<BlockRange>& ranges);
  bool CopyBySector(uint64_t source, uint64_t target, uint64_t count);
  bool GPTBackupCopy(const GptTargetHeaders& layout, const QMX::GPTHeader& source);
  bool TargetGptChecks(QMX::PartitionTable& source, bool backup);
  std::string TargetGptProblem(QMX::PartitionTable& source, bool backup);
  std::string TargetReadFailure(const QMX::PartitionTable& written) const;
  bool WriteBlocks(uint64_t block, const std::vector<uint8_t>& bytes);
  bool FitProtectiveMbr();
  VolumeCopyPlan Plan(uint64_t first, uint64_t length);

  bool Flushed();
  bool WriteFailed();
  bool ReadFailed();
  bool Stopped();
  void Fail(uint32_t code);
  void Finish();
  void Absolute(int value);
  void Stage(unsigned start, unsigned end, unsigned code);
  void ReportStage();

  CTaskProgress* m_pProgress;
  const vc::DeviceNodes* m_pNodes;
  std::unique_ptr<DiskDevice> m_pSrcDevice;
  std::unique_ptr<DiskDevice> m_pTgtDevice;
  CDiskIO* m_pSrcIo = nullptr;  // owned by m_pSrcDevice
  CDiskIO* m_pTgtIo = nullptr;  // owned by m_pTgtDevice; written through
  uint32_t m_blockSize = 0;
  uint64_t m_srcBlocks = 0;
  uint64_t m_tgtBlocks = 0;
  uint64_t m_stageSectors = 0;
  uint64_t m_stageCopied = 0;
  uint32_t m_share = 0;  // progress points per partition
  std::vector<uint8_t> m_buffer;
  std::atomic<bool> m_bStop{false};
  FailureReason m_failureReason;
};
