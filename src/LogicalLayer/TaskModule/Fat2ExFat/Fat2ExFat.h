// Fat2ExFat: the task that converts one FAT32 volume of an external disk to
// exFAT in place (task type 2).
//
// AddParameters checks the volume (external disk, FAT32, no volume of the
// disk served by the NTFS write service) and keeps its disk and slot. The
// run unmounts the disk (without force: a disk in use is refused), finds the
// volume through the partition table's slot lookup (or the whole disk when
// it is one FAT32 volume without a table; a whole disk whose sector 0 could
// also hold a table some system reads is refused before any write, by the
// rule the engine asks too), runs the engine, and only after
// the engine's final flush marks an MBR partition 0x07 and mounts the disk
// again; every road out after the unmount, an exception's too, mounts it
// again. Reports: the engine's progress up to 99 with its step codes, then
// one final value: 100 once the disk is converted, flushed and mounted;
// the negated kTypeChangeFailed when the volume is exFAT but its MBR entry
// could not be rewritten (tried twice), else kRemountFailed when all but the
// mount succeeded (both leave an exFAT volume); otherwise the negated failure
// code (the unmount failure with progress type 1). When the engine refuses
// the volume, what it found is the task's FailureReason, set before the
// failure is reported.
//
// A stop is kept even before the engine's bridge exists: a stop before the
// unmount ends the task cancelled with the disk untouched, a later one
// reaches the engine at its first poll, before its first write.
//
// Ownership: owned by std::shared_ptr (ITask::Execute). Threads: parameters
// before the start; TaskFunc on the task's thread; Stop from any thread
// (the stop flag, the bridge pointer and its lifetime are guarded by
// m_uiMutex).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class DeviceModule;
class DiskHandle;
namespace QMX {
class Partition;
}

class Fat2ExFat : public Fat2ExFatTaskPort {
 public:
  // twk_ERRCODE_QMX_MAC_FAT2ExFat
  static constexpr uint32_t kNoSpace = 0x1010002;
  static constexpr uint32_t kOpenFailed = 0x1010003;
  static constexpr uint32_t kReadFailed = 0x1010004;
  static constexpr uint32_t kWriteFailed = 0x1010005;
  static constexpr uint32_t kPartitionTable = 0x1010006;
  static constexpr uint32_t kPartitionIndex = 0x1010007;
  static constexpr uint32_t kCancelled = 0x1010008;
  static constexpr uint32_t kInvalidFileSystem = 0x1010009;
  static constexpr uint32_t kEncrypted = 0x101000A;
  static constexpr uint32_t kTooSmall = 0x101000B;
  static constexpr uint32_t kOutOfMemory = 0x101000C;
  static constexpr uint32_t kUnknown = 0x101000D;
  static constexpr uint32_t kDuplicateName = 0x101000E;
  static constexpr uint32_t kDiskType = 0x101000F;
  static constexpr uint32_t kUnmountFailed = 0x1010010;
  static constexpr uint32_t kUnsupportedMap = 0x1010011;
  static constexpr uint32_t kCheckError = 0x1010012;
  static constexpr uint32_t kNfsRunning = 0x1010013;
  // Converted and flushed, but the disk did not mount again.
  static constexpr uint32_t kRemountFailed = 0x1010014;
  // Converted, but the MBR entry still gives the FAT32 type.
  static constexpr uint32_t kTypeChangeFailed = 0x1010015;
  // The whole disk was asked for, but sector 0 may also hold a partition
  // table (beside the boot sector of a volume the disk held before); nothing
  // is written.
  static constexpr uint32_t kPartitionedDisk = 0x1010016;
  static constexpr uint32_t kStepHeader = 4101;

  Fat2ExFat();
  ~Fat2ExFat() override;

  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { _deviceModule = std::move(device); }
  bool AddParameters(const std::string& devicePath, int64_t* errCode) override;
  bool VerifyParam(const std::string& devicePath, int64_t* errCode);
  bool TaskFunc() override;
  void Stop() override;

  // The engine's result as a task error code.
  static uint32_t MapEngineResult(int result);

  const std::string& DiskPath() const { return _devName; }
  uint32_t Slot() const { return _slot; }

 protected:
  // Writes the MBR entry's exFAT type and flushes; true when both worked.
  virtual bool SetPartitionType(QMX::Partition& partition, class DiskDevice& disk);

 private:
  enum class Outcome { failed, converted, typeNotChanged };
  struct Located {
    uint64_t start = 0;
    uint64_t count = 0;
    bool mbrPartition = false;
  };
  bool Fat2ExfatInternal();
  Outcome ConvertUnmounted();
  Outcome ConvertOpened(class DiskDevice& disk);
  bool MarkExFat(QMX::Partition& partition, class DiskDevice& disk);
  bool StopRequested();
  int convert(DiskHandle* read, DiskHandle* write, uint64_t start, uint64_t total, CCallBackOperate* bridge);
  void Report(TASK_PROGRESSTYPE type, int value, uint32_t code);
  void Fail(uint32_t code);

  std::shared_ptr<DeviceModule> _deviceModule;
  std::string _devName;   // "/dev/diskN"
  std::string _diskId;    // "diskN"
  uint32_t _slot = 0;     // the M of diskNsM; 0: the volume is the whole disk
  int _partitionTableType = 0;
  bool _bareDisk = false;  // the whole disk may be written as one volume (BareVolumeRule)

  std::mutex m_uiMutex;   // guards _ui and m_stopRequested against Stop
  std::unique_ptr<CCallBackOperate> _ui;
  bool m_stopRequested = false;
};

class Fat2ExFatFactory : public Fat2ExFatTaskFactory {
 public:
  std::shared_ptr<Fat2ExFatTaskPort> makeFat2ExFat() override;
};
