#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"

#include <functional>
#include <iterator>
#include <iostream>
#include <new>
#include <regex>
#include <vector>

#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/CFatDbr.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DiskParse/BareVolumeRule.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/DiskParse.h"
#include "FuncLayer/DiskParse/DiskTool.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"

namespace {

// Runs its callable when the scope ends, by any road.
class Defer {
 public:
  explicit Defer(std::function<void()> f) : f_(std::move(f)) {}
  ~Defer() {
    if (f_) f_();
  }
  Defer(const Defer&) = delete;
  Defer& operator=(const Defer&) = delete;

 private:
  std::function<void()> f_;
};

constexpr TASK_PROGRESSTYPE kTaskReport = TASK_PROGRESSTYPE_ABSOLUTE;

}  // namespace

Fat2ExFat::Fat2ExFat() = default;
Fat2ExFat::~Fat2ExFat() = default;

uint32_t Fat2ExFat::MapEngineResult(int result) {
  static const uint32_t kMap[] = {0x1010001,  kNoSpace,  kReadFailed,  kWriteFailed, kCancelled,     kCheckError,
                                  kEncrypted, kTooSmall, kOutOfMemory, kUnknown,     kDuplicateName, kPartitionedDisk};
  return result >= 0 && result < static_cast<int>(std::size(kMap)) ? kMap[result] : kUnknown;
}

bool Fat2ExFat::AddParameters(const std::string& devicePath, int64_t* errCode) {
  return VerifyParam(devicePath, errCode);
}

bool Fat2ExFat::VerifyParam(const std::string& devicePath, int64_t* errCode) {
  auto refuse = [&](uint32_t code) {
    if (errCode) *errCode = -static_cast<int64_t>(code);
    return false;
  };
  const std::string volume = devicePath.size() > 5 ? devicePath.substr(5) : std::string();
  if (!_deviceModule) return refuse(kDiskType);
  const std::optional<std::string> disk = _deviceModule->GetDiskIdById(0, volume);
  if (!_deviceModule->GetExternalFlagById(disk.value_or(""))) return refuse(kDiskType);
  if (!_deviceModule->GetFatFlagById(volume)) return refuse(kDiskType);
  if (disk) {
    const auto item = _deviceModule->GetDiskItemById(*disk);
    if (item && item->GetHasNFSRunning()) return refuse(kNfsRunning);
  }
  static const std::regex pattern("^(disk[0-9]+)(s([0-9]+))?$");
  std::smatch match;
  if (!disk || !std::regex_match(volume, match, pattern) || match[1].str() != *disk) return refuse(kDiskType);
  _diskId = *disk;
  _devName = "/dev/" + _diskId;
  _slot = match[3].matched ? static_cast<uint32_t>(std::stoul(match[3].str())) : 0;
  return true;
}

void Fat2ExFat::Report(TASK_PROGRESSTYPE type, int value, uint32_t code) { m_progress->SetAbsoluteValue(type, value, code); }

void Fat2ExFat::Fail(uint32_t code) {
  std::lock_guard lock(m_uiMutex);
  if (_ui) _ui->SetError(code);
}

void Fat2ExFat::Stop() {
  std::lock_guard lock(m_uiMutex);
  // Kept for a bridge made later: a stop before the engine starts is honoured too.
  m_stopRequested = true;
  if (_ui) _ui->UserCancel();
}

bool Fat2ExFat::StopRequested() {
  std::lock_guard lock(m_uiMutex);
  return m_stopRequested;
}

bool Fat2ExFat::TaskFunc() {
  try {
    return Fat2ExfatInternal();
  } catch (const std::bad_alloc& e) {
    std::cerr << e.what() << std::endl;
    Report(kTaskReport, -static_cast<int>(kOutOfMemory), 0);
  } catch (const std::exception& e) {
    // Without a report the interface would wait for an end that never comes.
    std::cerr << "Fat2ExFat: " << e.what() << std::endl;
    Report(kTaskReport, -static_cast<int>(kUnknown), 0);
  }
  return false;
}

bool Fat2ExFat::Fat2ExfatInternal() {
  OcLog::Info("Enter Fat2ExfatInternal...");
  if (StopRequested()) {
    Report(kTaskReport, -static_cast<int>(kCancelled), 0);
    return false;
  }
  // Without force: a volume still in use must not be pulled from under its user.
  if (!DiskTool::Run({"unmountDisk", _diskId})) {
    OcLog::Info("Unmount failed: " + _diskId + " is in use");
    Report(kTaskReport, -static_cast<int>(kUnmountFailed), 0);
    return false;
  }
  OcLog::Info("Unmount Succeeded");
  Outcome outcome = Outcome::failed;
  bool mounted = false;
  {
    // Every road out from here mounts the disk again, an exception's too
    // (TaskFunc reports that one).
    Defer remount([this, &mounted] {
      try {
        mounted = DiskDevice::Mount(_devName);
      } catch (const std::exception& e) {
        OcLog::Info(std::string("Mount after the conversion threw: ") + e.what());
      }
      if (!mounted) OcLog::Info("Mount after the conversion failed: " + _devName);
    });
    outcome = ConvertUnmounted();
  }
  if (outcome == Outcome::failed) return false;
  if (outcome == Outcome::typeNotChanged) {
    Report(kTaskReport, -static_cast<int>(kTypeChangeFailed), 0);
    return false;
  }
  if (!mounted) {
    Report(kTaskReport, -static_cast<int>(kRemountFailed), 0);
    return false;
  }
  OcLog::Info("Convert Succeeded");
  Report(CCallBackOperate::kEngineProgress, 100, kStepHeader);
  return true;
}

Fat2ExFat::Outcome Fat2ExFat::ConvertUnmounted() {
  {
    CDiskIO probe(_devName);
    _partitionTableType = DiskParse::GetPartitionType(&probe);
    // The listing's table rule is strict; a whole-disk write asks the wider
    // one, the same the engine asks: a sector 0 where some system could read
    // a table is not one bare volume, whatever boot sector stands in front.
    _bareDisk = BareVolumeRule::Ask(&probe).bare();
    // A disk formatted as one FAT32 volume may carry a maker name the probe
    // does not know; its sector 0 tells.
    std::vector<uint8_t> first(512);
    if (_bareDisk && probe.ReadAt(0, first.data(), first.size()) == static_cast<int64_t>(first.size()) &&
        IsFat32BootSector(first.data())) {
      _partitionTableType = DiskParse::kFat;
    }
  }
  OcLog::Info("Get Partition Type Succeeded");
  {
    std::lock_guard lock(m_uiMutex);
    // The engine fills 0..99; the task itself reports the final 100.
    _ui = std::make_unique<CCallBackOperate>(m_progress.get(), 99);
    if (m_stopRequested) _ui->UserCancel();
  }
  Defer dropBridge([this] {
    std::lock_guard lock(m_uiMutex);
    _ui.reset();
  });
  DiskDevice disk(_devName);
  return ConvertOpened(disk);
}

// The entry's write is flushed by the table code itself.
bool Fat2ExFat::SetPartitionType(QMX::Partition& partition, DiskDevice&) {
  return partition.SetType(QMX::PartitionType::ExFat);
}

bool Fat2ExFat::MarkExFat(QMX::Partition& partition, DiskDevice& disk) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    try {
      if (SetPartitionType(partition, disk)) return true;
    } catch (const std::exception& e) {
      OcLog::Info(std::string("Setting the partition type threw: ") + e.what());
    }
    OcLog::Info("The partition type could not be set to 0x07 (attempt " + std::to_string(attempt) + ")");
  }
  return false;
}

Fat2ExFat::Outcome Fat2ExFat::ConvertOpened(DiskDevice& disk) {
  Located where;
  if (!disk.Open()) {
    OcLog::Info("Open Disk failed: " + _devName + " (only disks of 512-byte sectors are handled)");
    Fail(kOpenFailed);
    return Outcome::failed;
  }
  OcLog::Info("Open Disk Succeeded");
  auto table = QMX::PartitionTable::Load(&disk);
  OcLog::Info("Partition Load Succeeded");
  QMX::Partition* partition = nullptr;
  switch (_partitionTableType) {
    case DiskParse::kUnknown:
      Fail(kUnsupportedMap);
      return Outcome::failed;
    case DiskParse::kMbr:
    case DiskParse::kGpt:
      // The whole disk was taken for one FAT32 volume, but a table says
      // otherwise: converting sector 0 on would destroy the table.
      if (!_slot) {
        OcLog::Info("Refused: " + _devName + " holds a partition table beside an old FAT32 boot sector");
        Fail(kPartitionedDisk);
        return Outcome::failed;
      }
      if (!table) {
        Fail(kPartitionTable);
        return Outcome::failed;
      }
      OcLog::Info("Partition Table Succeeded");
      partition = _slot ? table->GetPartitionBySlot(_slot) : nullptr;
      if (!partition) {
        Fail(kPartitionIndex);
        return Outcome::failed;
      }
      OcLog::Info("Partition Index : " + std::to_string(_slot));
      where.start = partition->GetFirstLBA();
      where.count = partition->GetLengthLBA();
      where.mbrPartition = _partitionTableType == DiskParse::kMbr;
      break;
    case DiskParse::kFat:
      if (!_bareDisk) {
        OcLog::Info("Refused: " + _devName + " may hold a partition table beside an old FAT32 boot sector");
        Fail(kPartitionedDisk);
        return Outcome::failed;
      }
      where.start = 0;
      where.count = disk.GetTotalSectors();
      break;
    default:
      Fail(kInvalidFileSystem);
      return Outcome::failed;
  }
  std::cout << " startSector " << where.start << "\n totalSector " << where.count << std::endl;
  OcLog::Info("startSector : " + std::to_string(where.start) + " totalSector: " + std::to_string(where.count));
  CDiskIOHandle read(disk.GetReadDev());
  CDiskIOHandle write(disk.GetWriteDev());
  CCallBackOperate* bridge = nullptr;
  {
    std::lock_guard lock(m_uiMutex);
    bridge = _ui.get();
  }
  // A stop that came before the engine: nothing has been written yet.
  if (StopRequested()) {
    bridge->SetError(kCancelled);
    return Outcome::failed;
  }
  if (convert(&read, &write, where.start, where.count, bridge) != 0) {
    std::cerr << "convert failed" << std::endl;
    return Outcome::failed;
  }
  // The volume is complete and on the disk; only now does its MBR entry say so.
  if (where.mbrPartition && !MarkExFat(*partition, disk)) return Outcome::typeNotChanged;
  return Outcome::converted;
}

int Fat2ExFat::convert(DiskHandle* read, DiskHandle* write, uint64_t start, uint64_t total, CCallBackOperate* bridge) {
  const int result = Fat2ExFatConverter::Convert(read, write, start, total, bridge);
  if (result == EXFAT_SUCCESS) return 0;
  // What the engine found reaches the failure screen with the code.
  if (!bridge->Refusal().empty()) SetFailureReason(bridge->Refusal());
  bridge->SetError(MapEngineResult(result));
  return -1;
}

std::shared_ptr<Fat2ExFatTaskPort> Fat2ExFatFactory::makeFat2ExFat() { return std::make_shared<Fat2ExFat>(); }
