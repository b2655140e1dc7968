/*
 * Builds the device model, answers the whole-model queries, and writes finished operations back
 * into it. A scan reads disk records through a tool runner or the caller's disk source, turns them
 * into a new tree and, on these paths, swaps that tree in under _pLock. Readers copy the shared
 * pointer under the same lock and convert it to records after releasing it. InitEnv must install
 * its scan before it starts the monitor, which compares later scans with the installed tree. The
 * NTFS remount works on a snapshot in a thread of its own.
 */
#include "LogicalLayer/DeviceModule/DeviceModule.h"

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceFiltration.h"
#include "LogicalLayer/DeviceModule/DeviceCacheUpdater.h"
#include "LogicalLayer/DeviceModule/DeviceRecordMaker.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

namespace {

// Only these four members are filled, so later code calls them without a null check. A null nfs
// stays null here and is looked up by Nfs() at each use.
DeviceModule::Services WithDefaults(DeviceModule::Services services) {
  if (!services.bitLocker) services.bitLocker = BitLockerDetector::None();
  if (!services.clock) services.clock = ProgressClock::System();
  if (!services.unmountVolume) services.unmountVolume = [](const std::string& id) { return TwkVolumeOp().unmount(id); };
  if (!services.mountVolume) services.mountVolume = [](const std::string& id) { return TwkVolumeOp().mount(id); };
  return services;
}

}  // namespace

// Members initialise in declaration order, and m_rules, m_monitorRunner and m_events read the ones
// before them. The empty tree means Snapshot() has a tree to return even before InitEnv.
DeviceModule::DeviceModule(Services services)
    : m_services(WithDefaults(std::move(services))),
      m_rules(m_services.bitLocker),
      m_stop(std::make_shared<vc::StopSignal>()),
      m_monitorRunner(TwkToolRunner::withStop(m_services.runner, m_stop)),
      m_events(m_services.diskEvents ? m_services.diskEvents
               : m_services.diskSource ? vc::DiskEvents::always()
                                       : vc::DiskEvents::watchMachine()),
      m_tree(std::make_shared<const DeviceTree>()) {}

// Both threads use this object, and destroying a std::thread that is still joinable ends the
// process, so both are joined here. A remount under way therefore delays destruction until it
// finishes.
DeviceModule::~DeviceModule() {
  StopDevMonitor();
  std::lock_guard remount(m_remountLock);
  if (m_remountThread.joinable()) m_remountThread.join();
}

// --- model ---------------------------------------------------------------------

std::shared_ptr<const DeviceTree> DeviceModule::Snapshot() const {
  std::lock_guard lock(_pLock);
  return m_tree;
}

std::optional<DeviceModule::DiskRecords> DeviceModule::ReadDisks(const std::shared_ptr<TwkToolRunner>& runner) {
  // A disk source from the caller does not get the runner, so a stop request cannot end it through
  // the runner; MonitorScan drops its answer once it returns.
  if (m_services.diskSource) return m_services.diskSource();
  return TwkDiskDevice(runner, m_services.nfs).getAllDiskInfo();
}

// Uses the runner without the stop signal, so StopDevMonitor does not cut a scan made on a
// caller's thread.
DeviceScanner::Result DeviceModule::ScanNow() { return Scan(ReadDisks(m_services.runner)); }

std::optional<DeviceScanner::Result> DeviceModule::MonitorScan() {
  const std::optional<DiskRecords> disks = ReadDisks(m_monitorRunner);
  // Stopped on the way, the tools answered nothing: the records are not the system's.
  if (m_stop->requested()) return std::nullopt;
  // Reached only after the stop check, because Scan writes the partition records and the running
  // volume at once, before any tree is installed.
  return Scan(disks);
}

DeviceScanner::Result DeviceModule::Scan(const std::optional<DiskRecords>& disks) {
  DeviceScanner::Result result = DeviceScanner(m_rules, *Nfs()).GetAllDevByUtil(disks);
  // Written even for a scan whose tree the monitor then drops.
  std::lock_guard lock(_pLock);
  // The whole map is replaced, which also drops disks that are gone. A scan that yields no
  // partitions or no running volume leaves the earlier value standing.
  if (result.partitions) _devPartitions = *result.partitions;
  if (result.runningOSVolume) _pRunningOSVolume = result.runningOSVolume;
  return result;
}

void DeviceModule::Install(std::shared_ptr<const DeviceTree> tree) {
  std::lock_guard lock(_pLock);
  m_tree = std::move(tree);
}

// Takes no lock, so the cache updates can call it while they hold _pLock.
DeviceModule::DiskList DeviceModule::Convert(const DeviceTree& tree) const {
  return DeviceRecordMaker(*m_services.bitLocker).GetAllDiskInfoByMgr(tree._pDiskManager);
}

std::shared_ptr<TwkNfsService> DeviceModule::Nfs() const {
  return m_services.nfs ? m_services.nfs : TwkNfsService::sharedInstance();
}

bool DeviceModule::IsHasMacSystem(const std::optional<std::string>& filesystemName) {
  return DeviceScanner::IsHasMacSystem(filesystemName);
}

// --- life ----------------------------------------------------------------------

void DeviceModule::InitEnv() {
  {
    // Cleared first because Scan keeps old values it finds no replacement for. The block ends
    // before the scan, since Scan and Install take this non-recursive lock themselves.
    std::lock_guard lock(_pLock);
    m_tree = std::make_shared<const DeviceTree>();
    _devPartitions.clear();
    _pRunningOSVolume.reset();
  }
  m_events->takeChanges();  // this scan sees them; the monitor waits for later ones
  Install(ScanNow().tree);
  StartDevMonitor();
  std::lock_guard lock(_pLock);
  // A pause requested before this point ends here, along with its acknowledgement.
  m_pauseFlag = false;
  m_isTouchPause = false;
}

void DeviceModule::UninitEnv() { StopDevMonitor(); }

DeviceModule::DiskList DeviceModule::GetAllDiskInfo() { return Convert(*Snapshot()); }

DeviceModule::DiskList DeviceModule::GetAllDiskInfoResume() {
  std::shared_ptr<const DeviceTree> tree = ScanNow().tree;
  Install(tree);
  // Converts the tree just scanned, not a new snapshot, so an install by the monitor in between
  // cannot change the answer.
  return Convert(*tree);
}

std::optional<std::string> DeviceModule::GetRuningOSVolume() {
  std::lock_guard lock(_pLock);
  return _pRunningOSVolume;
}

// --- callbacks -----------------------------------------------------------------

void DeviceModule::setDevChangeCallback(DevChangeCallback callback) {
  std::lock_guard lock(m_callbackLock);
  devChangeCallback_ = std::move(callback);
}

DeviceModule::DevChangeCallback DeviceModule::devChangeCallback() const {
  std::lock_guard lock(m_callbackLock);
  return devChangeCallback_;
}

void DeviceModule::SetDevChangeToUi(const DiskList& list) {
  // Runs a copy with m_callbackLock free, so replacing the callback does not wait for a running
  // report; the old callback may still be finishing after the setter returns.
  if (DevChangeCallback callback = devChangeCallback()) callback(list);
}

void DeviceModule::setUmountAndMountCallback(UmountAndMountCallback callback) {
  std::lock_guard lock(m_callbackLock);
  umountAndMountCallback_ = std::move(callback);
}

DeviceModule::UmountAndMountCallback DeviceModule::umountAndMountCallback() const {
  std::lock_guard lock(m_callbackLock);
  return umountAndMountCallback_;
}

// --- NTFS remount ----------------------------------------------------------------

void DeviceModule::UmountAndMountNTFS() {
  VolumeManager::VolumeMap volumes = Snapshot()->_pVolumeManager.GetAllVolumeItem();
  std::lock_guard lock(m_remountLock);
  // Assigning to a joinable std::thread would end the process, so a second request blocks its
  // caller until the first remount is over.
  if (m_remountThread.joinable()) m_remountThread.join();
  m_remountThread = std::thread([this, volumes = std::move(volumes)] { UmountAndMountFunc(volumes); });
}

void DeviceModule::UmountAndMountFunc(VolumeManager::VolumeMap volumes) {
  bool result = false;
  try {
    // Every NTFS volume is unmounted before the first is mounted again. Unmount results are
    // ignored, but an exception skips all the remaining work and reports false.
    for (const auto& [key, volume] : volumes) {
      if (TwkTextMatch::Contains(volume->GetFilesystemName(), "NTFS"))
        m_services.unmountVolume(volume->GetIdentifier().value_or(std::string()));
    }
    for (const auto& [key, volume] : volumes) {
      if (!TwkTextMatch::Contains(volume->GetFilesystemName(), "NTFS")) continue;
      result = m_services.mountVolume(volume->GetIdentifier().value_or(std::string()));
      // The first failed mount ends the loop: with three NTFS volumes and the second failing, the
      // third is not tried and the callback gets false. It also gets false when the model holds no
      // NTFS volume, as result starts that way.
      if (!result) break;
    }
  } catch (...) {
    result = false;
  }
  if (UmountAndMountCallback callback = umountAndMountCallback()) callback(result);
}

// --- cache updates -----------------------------------------------------------------

void DeviceModule::UpdateLocalCache(int32_t, int32_t devType, const std::shared_ptr<TwkStorageEntry>& info) {
  if (devType == kDevTypeVolume) {
    // The cast gives null for a null `info` as well, which is then ignored like a record of the
    // wrong kind.
    if (auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(info)) UpdateVolume(volume);
  } else if (devType == kDevTypeDisk) {
    if (auto disk = std::dynamic_pointer_cast<TwkDiskEntry>(info)) UpdateDisk(disk);
  }
}

// The report is made under the model lock so that the reports of two cache
// updates reach the interface in the order of the updates.
void DeviceModule::UpdateVolume(const std::shared_ptr<TwkVolumeEntry>& entry) {
  std::lock_guard lock(_pLock);
  // A null answer keeps the installed tree, yet the report below is sent either way.
  if (std::shared_ptr<DeviceTree> tree = DeviceCacheUpdater::UpdateVolume(*m_tree, entry)) m_tree = tree;
  SetDevChangeToUi(Convert(*m_tree));
}

void DeviceModule::UpdateDisk(const std::shared_ptr<TwkDiskEntry>& entry) {
  std::lock_guard lock(_pLock);
  // Rebuilding and installing under one lock keeps a scan's Install from slipping in between and
  // being overwritten by a tree built from the older one.
  DeviceCacheUpdater::DiskRebuild rebuild = DeviceCacheUpdater::UpdateDiskInfo(*m_tree, entry, m_rules);
  m_tree = rebuild.tree;
  // Only this disk's partition records are replaced, and the running volume changes only when the
  // rebuild found one, so updating another disk does not clear it.
  _devPartitions[rebuild.identifier] = rebuild.partitions;
  if (rebuild.runningOSVolume) _pRunningOSVolume = rebuild.runningOSVolume;
  SetDevChangeToUi(Convert(*m_tree));
}
