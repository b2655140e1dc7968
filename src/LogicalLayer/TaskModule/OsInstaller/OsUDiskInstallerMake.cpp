/*
 * Checks and stores the parameters under m_, then runs the job as one block on the task's queue:
 * settle, check the target again, release its NTFS volumes, start the engine. Refusals while
 * parameters are set go back through errCode; those found during the run become a progress value,
 * since TaskFunc has already returned true. Stop shares a flag and the engine pointer with the
 * run, so it works before, during and after the engine's creation. Calls into the device model and
 * the engine are made on copies taken under the lock, with the lock released.
 */
#include "LogicalLayer/TaskModule/OsInstaller/OsUDiskInstallerMake.h"

#include <sys/stat.h>

#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibOsInstaller/BurOSUdiskOp.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/TaskModule/OsInstaller/TaskProgressRecord.h"
#include "Platform/DeviceNodes.h"

namespace {

// Finds "/dev" at any position, so "/DEV/disk4" matches too. The bound i + 4 keeps the look-ahead
// inside the text, and a text under four characters never matches.
bool containsDevIgnoringCase(const std::string& text) {
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (text[i] == '/' && std::tolower(static_cast<unsigned char>(text[i + 1])) == 'd' &&
        std::tolower(static_cast<unsigned char>(text[i + 2])) == 'e' &&
        std::tolower(static_cast<unsigned char>(text[i + 3])) == 'v') {
      return true;
    }
  }
  return false;
}

}  // namespace

OsUDiskInstallerMake::OsUDiskInstallerMake(OsInstallerEnvironment environment, std::chrono::milliseconds settle)
    : environment_(std::move(environment)), settle_(settle) {}

OsUDiskInstallerMake::~OsUDiskInstallerMake() {
  std::lock_guard lock(m_);
  // Ends a settle wait still in progress. queue_ is declared last and so is destroyed first, while
  // the mutex and the fields its block uses still exist.
  m_bUserStop = true;
  wake_.notify_all();
}

void OsUDiskInstallerMake::SetDeviceModule(std::shared_ptr<DeviceModule> device) {
  std::lock_guard lock(m_);
  m_deviceModule = std::move(device);
}

void OsUDiskInstallerMake::setOsBundleIdCallBack(BundleIdCallback callback) {
  std::lock_guard lock(m_);
  m_osBundleIdCallBack = std::move(callback);
}

bool OsUDiskInstallerMake::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  auto fail = [errCode](int64_t code) {
    if (errCode) *errCode = code;
    return false;
  };
  std::unique_lock lock(m_);
  switch (key) {
    case 1:
      m_taskType = static_cast<int32_t>(value.number().value_or(0));
      return true;
    case 2:
      if (!value.product()) return fail(kNoProduct);
      m_curOsEntry = value.product();
      return true;
    case 3: {
      struct stat st {};
      const std::string* path = value.text();
      if (!path || path->empty() || ::stat(path->c_str(), &st) != 0) return fail(kNoPackage);
      m_osAppPath = *path;
      return true;
    }
    case 4: {
      const std::string* path = value.text();
      auto device = m_deviceModule;
      lock.unlock();
      // "/dev/disk4" gives "disk4". A missing path, or one of five characters or fewer, gives an
      // empty identifier, which TargetRefusal always refuses; that is why *path below needs no
      // null check.
      const std::string identifier = path && path->size() > 5 ? path->substr(5) : std::string();
      if (const int64_t refusal = TargetRefusal(device.get(), identifier)) return fail(refusal);
      lock.lock();
      m_targetDisk = *path;
      return true;
    }
    case 5: {
      const auto identity = value.identity();
      // Key 4 has to come before this one: with no target stored yet, the comparison fails and the
      // identity is refused.
      if (!identity) return fail(kTargetGone);
      // The identity must be of the disk the task erases.
      if (m_targetDisk != "/dev/" + identity->identifier) return fail(kTargetReplaced);
      m_confirmed = identity;
      return true;
    }
    default:
      return false;
  }
}

bool OsUDiskInstallerMake::TaskFunc() {
  std::string identifier;
  {
    std::lock_guard lock(m_);
    m_bUserStop = false;
    identifier = containsDevIgnoringCase(m_targetDisk) && m_targetDisk.size() >= 5 ? m_targetDisk.substr(5) : m_targetDisk;
  }
  // The HoldRunning result is captured so that it lives as long as the block, through the whole of
  // Run.
  queue_.async([this, identifier, running = HoldRunning()] { Run(identifier); });
  return true;
}

int64_t OsUDiskInstallerMake::TargetRefusal(DeviceModule* device, const std::string& identifier) {
  // A null device or an empty identifier counts as size 0 and returns on the next line, so the
  // calls after it can use device unchecked.
  const uint64_t size = device && !identifier.empty() ? device->GetDevSizeById(2, identifier) : 0;
  if (size == 0) return kTargetTooSmall;  // no such disk
  if (!device->GetExternalFlagById(identifier)) return kTargetInternal;
  if (device->GetRunningSystemFlagById(identifier)) return kTargetRunningSystem;
  // A disk of 16,000,000,000 bytes is refused, one of 17,179,869,184 (16 GiB) is accepted.
  return size < kMinTargetBytes ? kTargetTooSmall : 0;
}

void OsUDiskInstallerMake::Run(const std::string& identifier) {
  std::shared_ptr<DeviceModule> device;
  {
    // The disk settles after the interface's last look at it; a stop ends the wait.
    std::unique_lock lock(m_);
    // The predicate is tested before sleeping, so a stop that came earlier skips the wait. A stop
    // does not leave Run here: the checks go on, and an engine that gets started is stopped at the
    // end.
    wake_.wait_for(lock, settle_, [this] { return m_bUserStop; });
    device = m_deviceModule;
  }
  // The disk may have changed since its parameter was given.
  int64_t refusal = TargetRefusal(device.get(), identifier);
  // The general refusal comes first; the medium is compared only when the disk would be acceptable
  // at all.
  if (!refusal) refusal = ConfirmedMediumRefusal(identifier);
  if (refusal) {
    // Refusal codes are negative and failureValue is given the positive code, hence the sign
    // change.
    SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, OsInstallerCodes::failureValue(-refusal), 0);
    return;
  }
  if (!UnMountTargetNfsIfNeeded(identifier)) {
    SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, OsInstallerCodes::failureValue(OsInstallerCodes::kNfsUnmountFailed), 0);
    return;
  }
  auto engine = StartEngine(identifier);
  bool stopped = false;
  {
    std::lock_guard lock(m_);
    // Read only after StartEngine has stored the engine: a Stop before that point found no engine
    // but left the flag. One that comes later finds the engine itself, so no stop falls between
    // the two; some may reach the engine twice.
    stopped = m_bUserStop;
  }
  // A stop that came before the engine existed reaches it now.
  if (stopped && engine) engine->stopUdiskBurTask();
}

// Takes m_ itself, so it must be called without the lock held. It runs on the task's queue and
// again through the engine's check, each time against fresh readings.
int64_t OsUDiskInstallerMake::ConfirmedMediumRefusal(const std::string& identifier) {
  std::shared_ptr<const TargetDiskIdentity> confirmed;
  std::shared_ptr<DeviceModule> device;
  {
    std::lock_guard lock(m_);
    confirmed = m_confirmed;
    device = m_deviceModule;
  }
  if (!confirmed) return 0;
  // Name and size as the model has them (it may lag behind a swap); the
  // node's backing as the machine has it now, which does not.
  const auto disk = device ? device->GetDiskItemById(identifier) : nullptr;
  if (!disk) return kTargetGone;
  const auto now =
      TargetDiskIdentity::read(identifier, disk->GetDiskName().value_or(""), disk->GetDiskSize(), vc::DeviceNodes::shared());
  if (!now) return kTargetGone;
  // Compares every field, so a disk of the same name and size under the same identifier still
  // differs when its backing file has another inode.
  if (*now == *confirmed) return 0;
  OcLog::Info("OSInstaller: " + identifier + " is not the medium confirmed (" + now->backingPath + ", was " +
              confirmed->backingPath + ")");
  return kTargetReplaced;
}

InstallerTargetCheck OsUDiskInstallerMake::TargetCheck(const std::string& identifier) {
  // The check is handed to the engine, which the task owns through m_engine; a strong pointer here
  // could keep both alive in a cycle.
  std::weak_ptr<ITask> weak = weak_from_this();
  return [weak, identifier]() -> int64_t {
    const auto task = std::static_pointer_cast<OsUDiskInstallerMake>(weak.lock());
    // A task that is gone has nobody to report to: nothing is written.
    if (!task) return -kTargetGone;
    // Gives the engine a positive code, or 0 to let the erase go ahead.
    return -task->ConfirmedMediumRefusal(identifier);
  };
}

std::shared_ptr<BurOSUdiskOp> OsUDiskInstallerMake::StartEngine(const std::string& identifier) {
  std::unique_lock lock(m_);
  const int64_t type = m_taskType;
  const auto product = m_curOsEntry;
  const std::string target = m_targetDisk, local = m_osAppPath;
  const auto bundle = m_osBundleIdCallBack;
  lock.unlock();
  std::shared_ptr<BurOSUdiskOp> engine;
  if (type == 4) {
    auto online = std::make_shared<OnlineBurOSUdiskOp>(environment_);
    online->setOsBundleIdCallBack(bundle);
    online->initEnvironment(TaskProgressRecord::of(*this), TaskProgressRecord::reasonOf(*this), TargetCheck(identifier));
    engine = online;
    lock.lock();
    // Stored before the start call, so that a Stop arriving while that call runs can reach the
    // engine.
    m_engine = engine;
    lock.unlock();
    online->startBurUdiskInstallerFromSu(product, target);
  } else if (type == 5) {
    auto offline = std::make_shared<OfflineBurOSUdiskOp>(environment_);
    offline->setOsBundleIdCallBack(bundle);
    offline->initEnvironment(TaskProgressRecord::of(*this), TaskProgressRecord::reasonOf(*this), TargetCheck(identifier));
    engine = offline;
    lock.lock();
    m_engine = engine;
    lock.unlock();
    offline->startBurUdiskInstallerFromLocal(local, target);
  }
  return engine;
}

void OsUDiskInstallerMake::Stop() {
  std::shared_ptr<BurOSUdiskOp> engine;
  {
    std::lock_guard lock(m_);
    m_bUserStop = true;
    wake_.notify_all();
    engine = m_engine;
  }
  if (engine) engine->stopUdiskBurTask();
}

bool OsUDiskInstallerMake::UnMountTargetNfsIfNeeded(const std::string& identifier) {
  std::shared_ptr<DeviceModule> device;
  {
    std::lock_guard lock(m_);
    device = m_deviceModule;
  }
  auto disk = device ? device->GetDiskItemById(identifier) : nullptr;
  // No disk or no running NTFS service means nothing to release, which counts as success.
  if (!disk || !disk->GetHasNFSRunning()) return true;
  auto nfs = TwkNfsService::sharedInstance();
  for (const std::string& volume : disk->GetAllVolumeId()) {
    auto info = nfs->getNtfsVolumeInfo(volume);
    // A volume the service does not know, or has not mounted, is passed over.
    if (!info || info->strMountPoint.empty()) continue;
    const int64_t result = nfs->unmountNfsVolume(volume);
    if (result < 0) {
      OcLog::Info("OSInstaller:unMountNfs failed, errcode:" + std::to_string(result));
      // The first failure ends the loop and with it the run; volumes released before it are not
      // mounted again here.
      return false;
    }
  }
  return true;
}
