#include "LogicalLayer/NTFSModule/NtfsToNfsModule.h"

#include <sstream>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/ProcessRunner.h"
#include "Platform/Workspace.h"

namespace {

constexpr int32_t kUpdateMounted = 13;
constexpr int32_t kUpdateUnmounted = 14;

std::vector<std::string> splitWhite(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

NtfsNfsModule::Services NtfsNfsModule::defaultServices() {
  Services s;
  s.nfs = [] { return TwkNfsService::sharedInstance(); };
  s.run = [](const std::string& program, const std::vector<std::string>& args) {
    vc::ProcessSpec spec;
    spec.program = program;
    spec.args = args;
    spec.mergeStderr = true;
    spec.timeout = std::chrono::seconds(60);
    return vc::ProcessRunner::shared().run(spec).out;
  };
  s.nativeMount = [](const std::string& id) { return TwkVolumeOp().mount(id); };
  s.openInFinder = [](const std::string& path) { return vc::Workspace::shared().openFile(path); };
  s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return s;
}

NtfsNfsModule::NtfsNfsModule(Services services) : services_(std::move(services)) {
  services_.nfs()->setNfsUnMountCallBack([this](const std::string& p, int code) { nfs_unMount_callBack(p, code); });
}

NtfsNfsModule::~NtfsNfsModule() {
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

void NtfsNfsModule::spawn(std::function<void()> work) {
  std::lock_guard lock(lock_);
  threads_.emplace_back(std::move(work));
}

void NtfsNfsModule::waitForRequests() {
  for (;;) {
    std::vector<std::thread> running;
    {
      std::lock_guard lock(lock_);
      running.swap(threads_);
    }
    if (running.empty()) return;
    for (auto& t : running) t.join();
  }
}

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
  device->PauseDevMonitor();
  refreshVolume(partition, kUpdateUnmounted);
  device->ResumeDevMonitor();
}

std::optional<std::vector<ConflicAppInfo>> NtfsNfsModule::conflictsOf(const std::string& path) {
  std::vector<ConflicAppInfo> apps;
  std::string fuser = services_.run("/usr/bin/fuser", {path});
  OcLog::Info("fuser result: " + fuser);
  auto colon = fuser.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string pids = fuser.substr(colon + 1, fuser.find(':', colon + 1) - colon - 1);
  OcLog::Info("conflict pid: " + pids);
  for (std::string pid : splitWhite(pids)) {
    // fuser follows a process id with letters for the kind of use ("412c").
    pid = pid.substr(0, pid.find_first_not_of("0123456789"));
    if (pid.empty()) continue;
    std::string ps = services_.run("/bin/ps", {"-p", pid, "-o", "command"});
    OcLog::Info("ps info: " + ps);
    auto lines = splitLines(ps);
    if (lines.size() != 3) continue;
    ConflicAppInfo app;
    app.AppPid = pid;
    app.AppPath = lines[1];
    app.AppName = app.AppPath.substr(app.AppPath.rfind('/') + 1);
    OcLog::Info("conflict app: " + app.AppPid + " " + app.AppName + " " + app.AppPath);
    apps.push_back(app);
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
    if (f) f(true);
  };
  if (apps.empty()) return done();
  spawn([this, apps, done] {
    for (const auto& app : apps) {
      // Only a plain process id reaches kill; "-1" would mean every process.
      if (app.AppPid.empty() || app.AppPid.find_first_not_of("0123456789") != std::string::npos) continue;
      services_.run("/bin/kill", {"-9", app.AppPid});
    }
    done();
  });
}

void NtfsNfsModule::enableNtfsWrite(const std::string& volume, const std::string& volumeName,
                                    const std::string& phyDiskIdentifier, const std::string& phyDiskName,
                                    const std::optional<std::string>& password) {
  spawn([=, this] {
    OcLog::Info("Enter enableNtfsWriteFunc");
    auto device = getDeviceModule();
    if (device) device->PauseDevMonitor();
    OcLog::Info("start call  mountNfsVolume.....");
    auto result = services_.nfs()->mountNfsVolume(volume, volumeName, phyDiskIdentifier, phyDiskName, password);
    EnableFunc f;
    {
      std::lock_guard lock(lock_);
      f = enablentfswriteFunc_;
    }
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
    if (f) f(r);
    if (device) device->ResumeDevMonitor();
  });
}

bool NtfsNfsModule::openInFinder(const std::string& path) {
  if (services_.openInFinder(path)) return true;
  OcLog::Info("Failed to open path in Finder: " + path);
  return false;
}
