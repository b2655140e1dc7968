/*
 * Mounts NTFS volumes writable through an NFS service, returns them to the system's own mount, and
 * finds or ends processes that hold a volume open. Requests with work to do run on their own
 * thread through spawn() and answer through a registered callback, copied under lock_ and called
 * after its release. Enabling and disabling pause the device monitor, change the mount, refresh
 * the volume cache and then resume the monitor. The thread list, the device module and the
 * callbacks share lock_.
 */
#include "LogicalLayer/NTFSModule/NtfsToNfsModule.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/Workspace.h"

namespace {

constexpr int32_t kUpdateMounted = 13;
constexpr int32_t kUpdateUnmounted = 14;

// A record names its process and the absolute program file it runs, or it
// names nothing that may be ended.
std::optional<vc::ProcessIdentity> identityOf(const ConflicAppInfo& app) {
  pid_t pid = 0;
  const char* first = app.AppPid.data();
  const char* last = first + app.AppPid.size();
  const auto [end, ec] = std::from_chars(first, last, pid);
  // The whole text must be a positive number: "4711" passes, while "47x", an empty text and the
  // default "-1" do not. A number too large for pid_t is refused through ec.
  if (ec != std::errc() || end != last || pid <= 0 || app.AppPath.empty() || app.AppPath[0] != '/') return std::nullopt;
  return vc::ProcessIdentity{pid, app.AppPath, app.AppName};
}

// Log text such as "4711 /usr/bin/vim, 4712 /usr/bin/cat", or "none" for an empty list.
std::string names(const std::vector<vc::ProcessIdentity>& list) {
  std::string text;
  for (const auto& p : list) text += (text.empty() ? "" : ", ") + std::to_string(p.pid) + " " + p.executable;
  return text.empty() ? "none" : text;
}

}  // namespace

NtfsNfsModule::Services NtfsNfsModule::defaultServices() {
  Services s;
  s.nfs = [] { return TwkNfsService::sharedInstance(); };
  s.processesUsing = [](const std::string& folder) { return vc::ProcessEnder::processesUsing(folder); };
  s.endProcesses = [](const std::vector<vc::ProcessIdentity>& targets) { return vc::ProcessEnder::end(targets); };
  s.nativeMount = [](const std::string& id) { return TwkVolumeOp().mount(id); };
  s.openInFinder = [](const std::string& path) { return vc::Workspace::shared().openFile(path); };
  s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return s;
}

NtfsNfsModule::NtfsNfsModule(Services services) : services_(std::move(services)) {
  // The callback captures this, so the destructor has to remove it. That works only if nfs()
  // returns the same service each time, as the default does.
  services_.nfs()->setNfsUnMountCallBack([this](const std::string& p, int code) { nfs_unMount_callBack(p, code); });
}

NtfsNfsModule::~NtfsNfsModule() {
  // Removed before waiting, so the service is no longer set to call an object that is going away.
  services_.nfs()->setNfsUnMountCallBack(nullptr);
  waitForRequests();
}

NtfsNfsModule& NtfsNfsModule::sharedInstance() {
  static NtfsNfsModule module;
  return module;
}

void NtfsNfsModule::setDeviceModule(std::shared_ptr<DeviceModule> device) {
  std::lock_guard lock(lock_);
  device_ = std::move(device);
}

std::shared_ptr<DeviceModule> NtfsNfsModule::getDeviceModule() {
  std::lock_guard lock(lock_);
  return device_;
}

void NtfsNfsModule::setNfsConfigAppFunc(ConflictFunc f) {
  std::lock_guard lock(lock_);
  nfsconfigappFunc_ = std::move(f);
}
void NtfsNfsModule::setEnableNtfsWriteFunc(EnableFunc f) {
  std::lock_guard lock(lock_);
  enablentfswriteFunc_ = std::move(f);
}
void NtfsNfsModule::setDisableNtfsWriteFunc(DisableFunc f) {
  std::lock_guard lock(lock_);
  disablentfswriteFunc_ = std::move(f);
}
void NtfsNfsModule::setKillConflictAppFunc(KillFunc f) {
  std::lock_guard lock(lock_);
  killconflictAppFunc_ = std::move(f);
}

// Starts a thread for the work and clears away those that have finished, so the list does not grow
// with the number of requests made.
void NtfsNfsModule::spawn(std::function<void()> work) {
  std::vector<Worker> ended;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(lock_);
    // Moves running workers to the front and finished ones behind them; the tail is then taken out
    // to be joined outside the lock.
    auto running = std::partition(threads_.begin(), threads_.end(), [](const Worker& w) { return !*w.finished; });
    std::move(running, threads_.end(), std::back_inserter(ended));
    threads_.erase(running, threads_.end());
    threads_.push_back({std::thread([work = std::move(work), finished] {
                          work();
                          *finished = true;
                        }),
                        finished});
  }
  for (Worker& w : ended) w.thread.join();  // they have returned: no wait
}

size_t NtfsNfsModule::heldThreads() {
  std::lock_guard lock(lock_);
  return threads_.size();
}

// Takes the list out under the lock and joins without it, since a running request may need lock_
// to fetch its callback. It loops because a callback may start another request meanwhile. Calling
// it from such a callback would make a thread join itself.
void NtfsNfsModule::waitForRequests() {
  for (;;) {
    std::vector<Worker> running;
    {
      std::lock_guard lock(lock_);
      running.swap(threads_);
    }
    if (running.empty()) return;
    for (auto& w : running) w.thread.join();
  }
}

// Reads the volume's current record and puts it in the device module's cache. Without a device
// module or a record the cache stays as it is.
void NtfsNfsModule::refreshVolume(const std::string& identifier, int32_t operation) {
  auto device = getDeviceModule();
  if (!device) return;
  if (auto record = TwkDiskDevice().getAnDiskInfo(identifier)) {
    // Only a volume's record belongs in the volume cache.
    if (record->stType != TwkStorageEntry::kWholeDisk) device->UpdateLocalCache(operation, DeviceModule::kDevTypeVolume, record);
  }
}

void NtfsNfsModule::nfs_unMount_callBack(const std::string& partition, int) {
  auto device = getDeviceModule();
  if (!device) return;
  // Paused around the refresh and resumed after it; a return added between the two would leave the
  // monitor paused.
  device->PauseDevMonitor();
  refreshVolume(partition, kUpdateUnmounted);
  device->ResumeDevMonitor();
}

// No value means the path was not checked because it is empty or relative; an empty list means it
// was checked and nothing holds it open.
std::optional<std::vector<ConflicAppInfo>> NtfsNfsModule::conflictsOf(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::vector<ConflicAppInfo> apps;
  for (const vc::ProcessIdentity& p : services_.processesUsing(path)) {
    apps.push_back({std::to_string(p.pid), p.name, p.executable});
    OcLog::Info("conflict app: " + apps.back().AppPid + " " + p.executable);
  }
  return apps;
}

void NtfsNfsModule::checkConflictApp(const std::string& path) {
  if (path.empty()) {
    ConflictFunc f;
    {
      std::lock_guard lock(lock_);
      f = nfsconfigappFunc_;
    }
    // An empty path is answered at once on the caller's thread; other answers come from a worker.
    if (f) f(false, std::nullopt);
    return;
  }
  spawn([this, path] {
    auto apps = conflictsOf(path);
    ConflictFunc f;
    {
      std::lock_guard lock(lock_);
      f = nfsconfigappFunc_;
    }
    if (f) f(apps && !apps->empty(), apps);
  });
}

void NtfsNfsModule::killConflictApp(const std::vector<ConflicAppInfo>& apps) {
  auto done = [this] {
    KillFunc f;
    {
      std::lock_guard lock(lock_);
      f = killconflictAppFunc_;
    }
    // True says that the request is over, whatever became of the processes; the outcome is only in
    // the log.
    if (f) f(true);
  };
  if (apps.empty()) return done();
  spawn([this, apps, done] {
    std::vector<vc::ProcessIdentity> targets;
    for (const auto& app : apps) {
      // A record without a valid pid and absolute program path is logged and skipped, and the
      // remaining ones still go ahead.
      if (auto identity = identityOf(app)) targets.push_back(*identity);
      else OcLog::Info("conflict app not ended, it names no process and program: " + app.AppPid + " " + app.AppPath);
    }
    const vc::ProcessEnder::Outcome outcome = services_.endProcesses(targets);
    OcLog::Info("conflict apps ended: " + names(outcome.ended) + "; gone: " + names(outcome.gone) +
                "; running another program, left alone: " + names(outcome.otherProgram) +
                "; not ended: " + names(outcome.failed));
    done();
  });
}

void NtfsNfsModule::enableNtfsWrite(const std::string& volume, const std::string& volumeName,
                                    const std::string& phyDiskIdentifier, const std::string& phyDiskName,
                                    const std::optional<std::string>& password) {
  spawn([=, this] {
    OcLog::Info("Enter enableNtfsWriteFunc");
    // One reference is kept for the whole request, so the module that was paused is also the one
    // resumed, even if setDeviceModule() replaces it meanwhile.
    auto device = getDeviceModule();
    if (device) device->PauseDevMonitor();
    OcLog::Info("start call  mountNfsVolume.....");
    auto result = services_.nfs()->mountNfsVolume(volume, volumeName, phyDiskIdentifier, phyDiskName, password);
    EnableFunc f;
    {
      std::lock_guard lock(lock_);
      f = enablentfswriteFunc_;
    }
    // The caller hears the result, success or failure, before the folder is opened and the cache
    // refreshed, so the cache may still be old inside this callback.
    if (f) f(result.errorCode, result.strMountPoint);
    OcLog::Info("Enable Result: " + std::to_string(result.errorCode) + ", mountPoint:" + result.strMountPoint);
    if (result.errorCode == 0 && !result.strMountPoint.empty()) openInFinder(result.strMountPoint);
    refreshVolume(volume, kUpdateMounted);
    if (device) device->ResumeDevMonitor();
  });
}

void NtfsNfsModule::disableNtfsWrite(const std::optional<std::string>& volume) {
  if (!volume) return;
  spawn([=, this] {
    auto device = getDeviceModule();
    if (device) device->PauseDevMonitor();
    auto nfs = services_.nfs();
    auto info = nfs->getNtfsVolumeInfo(*volume);
    if (info && info->nStatus != 0) OcLog::Info(*volume + " current is busy, unmount operation may fail");
    // Tried even when the volume was reported busy; the check above only adds a log line.
    int64_t r = nfs->unmountNfsVolume(*volume);
    OcLog::Info("disableWriteResult: " + std::to_string(r));
    if (r == 0) {
      // The NFS app writes the volume back and lets it go after the unmount;
      // until then the system refuses to mount it (and must: two writers).
      for (int i = 0; i < 600 && nfs->isServing(*volume); ++i) services_.sleep(std::chrono::milliseconds(100));
      if (services_.nativeMount(*volume)) refreshVolume(*volume, kUpdateMounted);
      else OcLog::Info("system mount " + *volume + " failed");
    }
    services_.sleep(std::chrono::seconds(2));
    DisableFunc f;
    {
      std::lock_guard lock(lock_);
      f = disablentfswriteFunc_;
    }
    // Passes on the result of the NFS unmount only: 0 is reported even if the system mount after
    // it failed.
    if (f) f(r);
    if (device) device->ResumeDevMonitor();
  });
}

bool NtfsNfsModule::openInFinder(const std::string& path) {
  if (services_.openInFinder(path)) return true;
  OcLog::Info("Failed to open path in Finder: " + path);
  return false;
}
