/*
 * Turns the calls of TwkNfsService into calls of one NTFSServer and its small integer codes into
 * the service's error codes and records. A mount packs at most one credential into the fixed block
 * the NFS app reads, and the server's answer passes through mountCode. Unmounts come back the
 * other way: the server calls onUnmounted, which logs them and forwards successful ones to the
 * installed callback. callbackLock_ covers only that callback; the server does its own locking.
 */
#include "mac_ntfs/app/TwkNfsServerService.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "mac_ntfs/app/ntfs_server.h"

namespace {

// For an executable /opt/x/bin/tool and the name NFSServer this gives /opt/x/bin/NFSServer.
// readlink writes no terminator, so the length it returns sets the end. On failure the path is
// empty, and a later mount reports that there is no app.
std::string besideExecutable(const std::string& name) {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, size_t(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

// An empty string counts as not given, so the next kind of credential gets its turn. The pointer
// refers into the caller's optional and lives no longer than it.
const std::string* firstGiven(const std::optional<std::string>& a) { return a && !a->empty() ? &*a : nullptr; }

}  // namespace

TwkNfsServerService::TwkNfsServerService(std::string appPath)
    : server_(std::make_unique<NTFSServer>(appPath.empty() ? besideExecutable("NFSServer") : appPath)) {
  // Installed before the server can be started, so no unmount is missed. It captures `this`; the
  // server is owned by this object.
  server_->set_umount_callback([this](const std::string& p, UMountErrorCode c) { onUnmounted(p, int(c)); });
}

TwkNfsServerService::~TwkNfsServerService() = default;

void TwkNfsServerService::onUnmounted(const std::string& partition, int code) {
  if (code != 0) {
    vc::SystemLog::write("UnMount " + partition + " Error: " + std::to_string(code));
    return;
  }
  vc::SystemLog::write("UnMount " + partition + " Success");
  UnmountCallback cb;
  {
    // The callback is copied under the lock and called without it, so it may itself call
    // setNfsUnMountCallBack.
    std::lock_guard lock(callbackLock_);
    cb = callback_;
  }
  if (cb) cb(partition, code);
}

void TwkNfsServerService::setNfsUnMountCallBack(UnmountCallback callback) {
  std::lock_guard lock(callbackLock_);
  callback_ = std::move(callback);
}

void TwkNfsServerService::start_nfs_service() {
  // A failed start is only logged; later mounts then fail because the server is not running.
  int r = server_->start(vc::Paths::logsFolder(), 1);
  if (r != 0) {
    std::string text = " Error Start Nfs Server, errCode:" + std::to_string(r);
    vc::SystemLog::write(text);
    OcLog::Error(text);
  }
}

int32_t TwkNfsServerService::stop_nfs_service() {
  int r = server_->stop();
  std::string text = "Stop_nfs_service, errCode: " + std::to_string(r);
  vc::SystemLog::write(text);
  OcLog::Error(text);
  return r;
}

// Codes 1, 8, 9, 18 and 19 are the app's own (AppCode); 3 to 7 and 10 are set by NTFSServer before
// the app answers. The server's 2 (not running, or no answer in time) has no case and becomes
// kMountFailed.
int64_t TwkNfsServerService::mountCode(int code) {
  switch (code) {
    case 0: return 0;
    case 1: return kMountBadCredentials;
    case 3: return kMountAlreadyServed;
    case 4: return kMountNoPort;
    case 5: return kMountNoApp;
    case 6: return kMountNoDevice;
    case 7: return kMountAppNotExecutable;
    case 8: return kMountExportsFailed;
    case 9: return kMountNotNtfs;
    case 10: return kMountHeldByDriver;
    case 18: return kMountInUse;
    case 19: return kMountPermissionDenied;
    default: return kMountFailed;
  }
}

// Takes the results of NTFSServer::umount: 1 is a busy mount point, 2 a partition not served or
// already gone, -1 a failure of another kind.
int64_t TwkNfsServerService::unmountCode(int code) {
  switch (code) {
    case 0: return 0;
    case 1: return kUnmountInUse;
    case 2: return kUnmountNotHeld;
    case -1: return kUnmountNoServer;
    default: return 0;
  }
}

// Uses the first credential that is given, in the order password, recovery password, key file; the
// others are ignored.
TwkNfsMountResultInfo TwkNfsServerService::mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                                          const std::string& phyDiskIdentifier,
                                                          const std::optional<std::string>& phyDiskName,
                                                          const std::optional<std::string>& password,
                                                          const std::optional<std::string>& recoveryPassword,
                                                          const std::optional<std::string>& bekFile) {
  OcLog::Info("enter mountNfsVolume 2....");
  TwkNfsMountResultInfo result;
  // Without a disk name the server is not asked, and the default result is returned.
  if (!phyDiskName) return result;
  // Zeroed, so `kind` stays 0 for text and the bytes before protector_type are zero. With no
  // credential at all the server sends the same message as for a null pointer.
  nfsproto::bitlocker_pwd_info credentials{};
  bool fits = true;
  if (auto* p = firstGiven(password)) {
    credentials.u.text.protector_type = 8;
    // The field has 986 bytes, so a password of up to 985 bytes fits.
    fits = nfsproto::copyField(credentials.u.text.password, sizeof credentials.u.text.password, *p);
  } else if (auto* r = firstGiven(recoveryPassword)) {
    credentials.u.text.protector_type = 3;
    fits = nfsproto::copyField(credentials.u.text.password, sizeof credentials.u.text.password, *r);
  } else if (auto* k = firstGiven(bekFile)) {
    credentials.kind = 1;
    fits = nfsproto::copyField(credentials.u.bek_path, sizeof credentials.u.bek_path, *k);
  }
  if (!fits) {
    // A secret cut short would only fail later, after a wasted key stretch.
    result.errorCode = kMountBadCredentials;
    return result;
  }
  OcLog::Info("call ntfs mount....");
  MountResult r = server_->mount(identifier, *phyDiskName, volumeName, phyDiskIdentifier, &credentials);
  std::memset(&credentials, 0, sizeof credentials);
  result.errorCode = mountCode(r.code);
  // The mount point is read up to its terminator, and only on success; otherwise strMountPoint
  // keeps its default.
  if (r.code == 0) result.strMountPoint = nfsproto::fieldText(r.mount_point, sizeof r.mount_point);
  return result;
}

// For volumes without a credential: the null pointer leaves the credential block of the request
// all zero.
TwkNfsMountResultInfo TwkNfsServerService::mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                                          const std::string& phyDiskIdentifier,
                                                          const std::string& phyDiskName,
                                                          const std::optional<std::string>&) {
  OcLog::Info("enter mountNfsVolume 1....");
  TwkNfsMountResultInfo result;
  MountResult r = server_->mount(identifier, phyDiskName, volumeName, phyDiskIdentifier, nullptr);
  result.errorCode = mountCode(r.code);
  if (r.code == 0) result.strMountPoint = nfsproto::fieldText(r.mount_point, sizeof r.mount_point);
  return result;
}

int64_t TwkNfsServerService::unmountNfsVolume(const std::string& identifier) {
  return unmountCode(server_->umount(identifier));
}

// Can block: the server asks the NFS app for its status and then reads the file system's sizes. A
// failure of either gives nothing.
std::optional<TwkNfsVolumeInfo> TwkNfsServerService::getNtfsVolumeInfo(const std::string& identifier) {
  PartitionInfo info = server_->info(identifier);
  if (info.status == -1) return std::nullopt;
  TwkNfsVolumeInfo v;
  v.nStatus = info.status;
  v.nTotalSize = info.capacity.total;
  v.nFreeSize = info.capacity.available;
  v.strMountPoint = nfsproto::fieldText(info.mount_point, sizeof info.mount_point);
  return v;
}

bool TwkNfsServerService::isServing(const std::string& identifier) { return server_->is_served(identifier); }

int32_t TwkNfsServerService::getNfsVolumeStatus(const std::string& identifier) {
  int s = server_->status(identifier);
  // The server passes on whatever code the app answered; values other than 0 and 1 are reported as
  // -1.
  return s == 0 || s == 1 ? s : -1;
}

std::string TwkNfsServerService::escapePathForTerminal(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '"' || c == '$') out += '\\';
    out += c;
  }
  return out;
}

// The arguments go as a list, so they need no quoting. The run is limited to 60 seconds, and the
// caller gets the text alone, not the exit status.
std::string TwkNfsServerService::executeCommand(const std::string& program, const std::vector<std::string>& arguments) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = arguments;
  spec.mergeStderr = true;
  spec.timeout = std::chrono::seconds(60);
  return vc::ProcessRunner::shared().run(spec).out;
}
