#include "LogicalLayer/TaskModule/Clone/DiskClone.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/ContainerItem.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "Platform/SystemLog.h"

namespace {

constexpr int32_t kDevTypeDisk = 2;
constexpr uint32_t kStepPreparing = 0;
constexpr uint32_t kStepInitializing = 1;

// "/dev/disk2" -> "disk2"; a bare identifier stays as it is.
std::string identifierOf(const std::string& devicePath) {
  return devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
}

bool refuse(int64_t* errCode, int32_t code) {
  if (errCode) *errCode = code;
  return false;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The bytes a target needs to hold the source's layout: up to the end of its
// last partition, and a GPT's backup table (128 entries and a header, on
// blocks of up to 4 KiB) after it. A disk without a known table of
// partitions needs its whole size.
uint64_t layoutEnd(const std::vector<ocsPartitionInfo>& partitions, const std::string& map, uint64_t diskSize) {
  constexpr uint64_t kGptBackupBytes = 20 << 10;
  const bool gpt = contains(map, "GUID_partition_scheme");
  if (partitions.empty() || !(gpt || contains(map, "FDisk_partition_scheme"))) return diskSize;
  uint64_t end = 0;
  for (const ocsPartitionInfo& p : partitions) end = std::max(end, p.partitionOffset + p.partitionSize);
  return gpt ? end + kGptBackupBytes : end;
}

// Runs its callable when the scope ends, by any road.
class Defer {
 public:
  explicit Defer(std::function<void()> f) : f_(std::move(f)) {}
  ~Defer() { f_(); }
  Defer(const Defer&) = delete;
  Defer& operator=(const Defer&) = delete;

 private:
  std::function<void()> f_;
};

}  // namespace

DiskClone::DiskClone(CloneTaskEnvironment env) : m_env(std::move(env)) {}

DiskClone::~DiskClone() = default;

bool DiskClone::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  const std::string text = value.optionalText().value_or("");
  if (key == 0) {
    if (!VerifySrc(text, errCode)) return false;
    m_strSrc = text;
    const std::string id = identifierOf(text);
    m_srcPartitionMap = m_deviceModule->GetPartitionMapById(id).value_or("");
    const auto partitions = m_deviceModule->GetPartitionsById(id);
    m_srcPartitions = partitions ? *partitions : std::vector<ocsPartitionInfo>{};
    m_srcSize = m_deviceModule->GetDevSizeById(kDevTypeDisk, id);
    return true;
  }
  if (key == 1) {
    if (!VerifyTgt(text, errCode)) return false;
    m_strTgt = text;
    m_tgtSize = m_deviceModule->GetDevSizeById(kDevTypeDisk, identifierOf(text));
    return true;
  }
  if (key == 2) m_bIsSector = value.flag().value_or(false);
  return true;
}

bool DiskClone::VerifySrc(const std::string& devicePath, int64_t* errCode) {
  if (!m_deviceModule) return refuse(errCode, kNoSource);
  const std::string id = identifierOf(devicePath);
  if (m_deviceModule->GetRunningSystemFlagById(id)) return refuse(errCode, kRunningSystem);
  const auto disk = m_deviceModule->GetDiskItemById(id);
  if (disk && disk->GetHasNFSRunning()) return refuse(errCode, kSourceNfs);
  return true;
}

bool DiskClone::VerifyTgt(const std::string& devicePath, int64_t* errCode) {
  if (!m_deviceModule) return refuse(errCode, kNoTarget);
  const std::string id = identifierOf(devicePath);
  if (m_deviceModule->GetRunningSystemFlagById(id)) return refuse(errCode, kRunningSystem);
  const auto disk = m_deviceModule->GetDiskItemById(id);
  if (disk && disk->GetHasNFSRunning()) return refuse(errCode, kTargetNfs);
  const uint64_t source = m_deviceModule->GetDevSizeById(kDevTypeDisk, identifierOf(m_strSrc));
  const uint64_t target = m_deviceModule->GetDevSizeById(kDevTypeDisk, id);
  if (source == 0) return refuse(errCode, kNoSource);
  if (target == 0) return refuse(errCode, kNoTarget);
  // A smaller disk will do when every partition ends inside it (a
  // sector-by-sector copy, chosen later, is refused by its engine).
  if (layoutEnd(m_srcPartitions, m_srcPartitionMap, source) > target) return refuse(errCode, kTargetTooSmall);
  return true;
}

bool DiskClone::TaskFunc() {
  try {
    return Run();
  } catch (const std::exception& e) {
    OcLog::Error(std::string("disk clone failed: ") + e.what());
  } catch (...) {
    OcLog::Error("disk clone failed");
  }
  // Whatever stopped the run, the interface hears one end.
  Report(static_cast<int32_t>(CloneOperation::kWriteError), kStepPreparing);
  return false;
}

bool DiskClone::Run() {
  if (m_deviceModule) {
    const auto disk = m_deviceModule->GetDiskItemById(identifierOf(m_strSrc));
    if (disk && disk->getHasBitLocker() && !m_bIsSector) {
      Report(kBitLocker, kStepPreparing);
      return false;
    }
  }
  m_env.Sleep(std::chrono::seconds(1));
  if (b_isEnd.load()) {
    Report(kInterrupted, kStepPreparing);
    return false;
  }
  OcLog::Info("start disk clone, src: " + m_strSrc + ", tgt: " + m_strTgt);
  if (m_deviceModule) m_deviceModule->PauseDevMonitor();
  // The volumes come back and the monitor runs again by any road out.
  Defer closing([this] {
    m_env.Sleep(std::chrono::milliseconds(500));
    mountSrc(false);
    mountTgt(false);
    if (m_deviceModule) m_deviceModule->ResumeDevMonitor();
  });
  Report(1, kStepInitializing);
  mountSrc(true);
  mountTgt(true);
  if (b_isEnd.load()) {
    Report(kInterrupted, kStepPreparing);
    return false;
  }
  std::string notTaken;
  m_ioVelocity = 2 * testIoVelocity(m_env.probeBuffer, m_strTgt, m_tgtSize, &notTaken);
  vc::SystemLog::write("disk io velocity: " + std::to_string(m_ioVelocity));
  // A disk that did not take the probe's writes takes no clone either.
  if (!notTaken.empty()) {
    OcLog::Error("the target did not take the write-speed probe: " + notTaken);
    SetFailureReason(notTaken);
    Report(static_cast<int32_t>(CloneOperation::kWriteError), kStepPreparing);
    return false;
  }
  Report(5, kStepPreparing);
  return ChooseAndClone();
}

bool DiskClone::ChooseAndClone() {
  const std::string& map = m_srcPartitionMap;
  auto byMac = [&] {
    OcLog::Info("disk clone by mac, map: " + map);
    return MacClone();
  };
  auto byWin = [&] {
    OcLog::Info("disk clone by win, map: " + map);
    return WinClone();
  };
  if (m_bIsSector) return WinClone();
  if (contains(map, "GUID_partition_scheme")) {
    return !m_srcPartitions.empty() && isMacGPT(m_srcPartitions.front()) ? byMac() : byWin();
  }
  if (contains(map, "FDisk_partition_scheme")) return isMacMBR(m_srcPartitions) ? byMac() : byWin();
  if (contains(map, "Apple_partition_scheme")) return isSector(m_srcPartitions) ? byWin() : byMac();
  OcLog::Info("disk clone by win, map: unknown");
  return WinClone();
}

void DiskClone::Stop() {
  b_isEnd.store(true);
  std::lock_guard lock(m_engineLock);
  if (m_copyDiskPendingOperation) m_copyDiskPendingOperation->SetStopFlag(true);
  if (m_cloneOperation) m_cloneOperation->setIsStop(true);
}

uint64_t DiskClone::testIoVelocity(uint32_t bufferSize, const std::string& devicePath, uint64_t deviceSize,
                                   std::string* notTaken) const {
  const auto start = std::chrono::steady_clock::now();
  CDiskIO device(m_env.diskClone.nodes);
  if (bufferSize == 0 || !device.OpenForWrite(devicePath)) return 0;
  const int blockSize = device.GetBlockSize();
  if (blockSize <= 0 || bufferSize % static_cast<uint32_t>(blockSize) != 0) return 0;
  const std::vector<uint8_t> zeros(bufferSize, 0);
  const bool rewind = uint64_t{m_env.probeWrites} * bufferSize > deviceSize;
  uint64_t at = 0;
  for (uint32_t i = 0; i < m_env.probeWrites; ++i) {
    device.WriteAt(at / static_cast<uint32_t>(blockSize), zeros.data(), zeros.size());  // a short write is ignored
    at = rewind ? 0 : at + bufferSize;
  }
  device.Close();  // flushed first: the time is the disk's, not its cache's
  if (device.WriteError() != 0 && notTaken) *notTaken = device.WriteErrorText();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool DiskClone::isMacGPT(const ocsPartitionInfo& partition) const {
  if (!CloneOperation::isMacGPT(partition) || !m_deviceModule) return false;
  const auto volume = m_deviceModule->GetVolumeItemById(partition.identifier.value_or(""));
  return volume && volume->GetBaseInfo() && volume->GetBaseInfo()->content.value_or("") == "EFI";
}

bool DiskClone::isMacMBR(const std::vector<ocsPartitionInfo>& partitions) const {
  const bool mac = m_deviceModule && m_deviceModule->GetMacSystemFlagById(identifierOf(m_strSrc));
  return mac && !isSector(partitions);
}

bool DiskClone::isSector(const std::vector<ocsPartitionInfo>& partitions) const {
  for (const ocsPartitionInfo& p : partitions) {
    const std::string type = p.partitionType.value_or("");
    if (type == "BitLocker" || type == "containerLocker" || type == "UnKnown") return true;
    if (contains(type, "NTFS")) {
      const auto diskutil = SimulatedTool::path("/usr/sbin/diskutil");
      const auto listing = diskutil ? TwkShellRun::executeCommand(*diskutil, {"listFilesystems"}) : std::nullopt;
      return !contains(listing.value_or(""), "NTFS");
    }
  }
  return false;
}

void DiskClone::mountSrc(bool detach) const { mountDisk(m_strSrc, detach); }

void DiskClone::mountTgt(bool detach) const { mountDisk(m_strTgt, detach); }

// Every volume of the disk's containers, then every volume on the disk
// itself, except the EFI partition. Single results are not looked at.
void DiskClone::mountDisk(const std::string& devicePath, bool detach) const {
  if (!m_deviceModule) return;
  const auto disk = m_deviceModule->GetDiskItemById(identifierOf(devicePath));
  if (!disk) return;
  std::vector<std::string> volumes;
  for (const auto& [id, container] : disk->GetAllContainer()) {
    for (const auto& [volumeId, volume] : container->GetAllVolume()) volumes.push_back(volumeId);
  }
  for (const auto& [id, volume] : disk->GetAllVolume()) {
    const auto& info = volume->GetBaseInfo();
    const bool efi = info && info->filesystemName.value_or("") == "MS-DOS (FAT32)" &&
                     info->volumeName.value_or("") == "EFI" && volume->GetIndex() == 1;
    if (!efi) volumes.push_back(id);
  }
  const auto op = m_env.MakeVolumeOp();
  for (const std::string& id : volumes) detach ? op->unmount(id) : op->mount(id);
}

bool DiskClone::WinClone() {
  CCopyDiskPendingOperation* engine = nullptr;
  {
    std::lock_guard lock(m_engineLock);
    m_copyDiskPendingOperation = std::make_unique<CCopyDiskPendingOperation>(m_progress.get(), m_env.diskClone.nodes);
    engine = m_copyDiskPendingOperation.get();
    engine->SetStopFlag(b_isEnd.load());
    engine->SetFailureReason([this](const std::string& reason) { SetFailureReason(reason); });
  }
  return engine->ExecuteTask(m_strSrc, m_strTgt, m_bIsSector);
}

bool DiskClone::MacClone() {
  CloneOperation* engine = nullptr;
  {
    std::lock_guard lock(m_engineLock);
    m_cloneOperation = std::make_unique<CloneOperation>(m_env.diskClone);
    engine = m_cloneOperation.get();
    engine->setTaskProgress(m_progress.get());
    engine->setFailureReason([this](const std::string& reason) { SetFailureReason(reason); });
    engine->setIsStop(b_isEnd.load());
  }
  return engine->doClone(identifierOf(m_strSrc), m_srcSize, m_srcPartitionMap, m_srcPartitions,
                         identifierOf(m_strTgt), m_tgtSize, m_ioVelocity);
}

void DiskClone::Report(int32_t value, uint32_t code) {
  m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, code);
}
