#include "mac_ntfs/nfsapp/ServedVolume.h"

#include <fcntl.h>
#include <sys/mount.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/FolderFd.h"
#include "Platform/Paths.h"
#include "mac_ntfs/nfsapp/AppLogs.h"
#include "mac_ntfs/nfsapp/BitLockerBacking.h"

using namespace std::chrono_literals;

ServedVolume::~ServedVolume() { close(); }

int32_t ServedVolume::openBacking(const std::string& partition, const std::optional<vc::DeviceWindow>& window,
                                  const vc::MachineFolder& machine, const bitlocker::Credential& credential,
                                  const vc::FolderFd& devices, const std::optional<HeldDevice>& held,
                                  std::unique_ptr<VolumeBacking>& backing, Kept& kept) {
  if (!window || !window->writable) {
    std::fprintf(stderr, "NFSServer: %s is no writable disk of the machine\n", partition.c_str());
    return nfsproto::kPermissionDenied;
  }
  std::string why;
  const int fd = machine.openBacking(*window, true, &why, held ? &held->device : nullptr);
  if (fd < 0) {
    std::fprintf(stderr, "NFSServer: refused to open %s: %s\n", partition.c_str(), why.c_str());
    return nfsproto::kPermissionDenied;
  }
  backing = openPlainWindow(fd, *window);
  // One writer: these bytes are this app's alone, and nobody on the host has them.
  if (auto claim = vc::WriteClaims::take(devices, fd, window->offset, window->length, &why)) {
    kept.claim = std::move(claim);
  } else {
    std::fprintf(stderr, "NFSServer: refused to serve %s: %s\n", partition.c_str(), why.c_str());
    return nfsproto::kInUse;
  }
  if (vc::WriteClaims::mountedOnHost(fd, window->offset, window->length, &why)) {
    std::fprintf(stderr, "NFSServer: refused to serve %s: %s\n", partition.c_str(), why.c_str());
    return nfsproto::kInUse;
  }
  // A detach between the hold and the open: let go of what was opened.
  if (held && held->hold.told()) return nfsproto::kPermissionDenied;
  char boot[512];
  if (!backing->read(boot, sizeof boot, 0)) return nfsproto::kNotNtfs;
  if (std::memcmp(boot + 3, "NTFS    ", 8) == 0) return nfsproto::kServed;
  if (std::memcmp(boot + 3, "-FVE-FS-", 8) != 0) return nfsproto::kNotNtfs;
  return openBitLocker(::fcntl(fd, F_DUPFD_CLOEXEC, 0), *window, credential, backing, kept.engine);
}

bool ServedVolume::mounted() const {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    fields >> id >> parent >> dev >> root >> point;
    if (point == folder()) return true;
  }
  return false;
}

int32_t ServedVolume::open(const nfsproto::MessageMount& message, WindowServer server, const vc::MachineFolder& machine,
                           const RootFolders& folders, std::optional<HeldDevice> held) {
  held_ = std::move(held);
  server_.emplace(std::move(server));
  if (told()) return nfsproto::kPermissionDenied;
  const std::string partition = nfsproto::fieldText(message.partition, sizeof message.partition);
  if (!vc::Paths::makeFolders(windowFolder()) || !vc::Paths::makeFolders(folder())) return nfsproto::kPermissionDenied;
  if (int32_t code = server_->mountOn(windowFolder()); code != nfsproto::kServed) return code;
  windowMounted_ = true;
  const std::string file = VolumeWindow::fileIn(windowFolder());
  if (!writeBack_.start(file)) return nfsproto::kPermissionDenied;
  if (!ntfs_.start({"ntfs-3g", "-o", "no_detach,big_writes", file, folder()}, &folders.logs, AppLogs::partitionLog(partition))) {
    return nfsproto::kNotNtfs;
  }
  ntfsStarted_ = true;
  if (!waitUntil(20s, [&] { return mounted() || !ntfs_.running() || told() || windowEnded(); }) || !mounted()) {
    ntfs_.stop(2s);
    // ntfs-3g's own codes: 14 the volume is held by someone else.
    return ntfs_.status() == 14 ? nfsproto::kInUse : nfsproto::kNotNtfs;
  }
  bindOnMountPoint(message, machine);
  return nfsproto::kServed;
}

// Inside the app's own mounts the volume also stands on its mount point, so
// the server measures it there (through /proc/<app>/root). Only a folder
// right inside the machine's Volumes, reached through the machine's
// descriptor: the name comes from the volume's label.
void ServedVolume::bindOnMountPoint(const nfsproto::MessageMount& message, const vc::MachineFolder& machine) {
  mountPoint_ = nfsproto::fieldText(message.mount_point, sizeof message.mount_point);
  const std::string volumes = machine.root() + "/Volumes/";
  vc::FolderFd point;
  if (mountPoint_.rfind(volumes, 0) == 0) point = machine.volumeFolder(mountPoint_.substr(volumes.size()));
  if (!point || ::mount(folder().c_str(), point.procPath().c_str(), nullptr, MS_BIND, nullptr) != 0) mountPoint_.clear();
}

void ServedVolume::close(bool detached) {
  if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  mountPoint_.clear();
  if (ntfs_.pid() > 0) {
    for (int i = 0; i < (detached ? 20 : 50) && mounted() && ::umount2(folder().c_str(), 0) != 0; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    if (mounted()) ::umount2(folder().c_str(), MNT_DETACH);
    // ntfs-3g writes its caches and marks the volume clean before it ends.
    if (!ntfs_.wait(detached ? 15s : 60s)) ntfs_.stop(detached ? 2s : 5s);
  }
  // An ntfs-3g that ended on its own left its mount with nobody behind it.
  if (mounted()) ::umount2(folder().c_str(), MNT_DETACH);
  // The window's writes handed on, its mount goes: then its server flushes
  // the backing, says how that went, and ends.
  if (windowMounted_) {
    const bool handedOn = writeBack_.finish();
    if (::umount2(windowFolder().c_str(), 0) != 0) ::umount2(windowFolder().c_str(), MNT_DETACH);
    windowMounted_ = false;
    if (!server_->finish(detached ? 10s : 60s) || !handedOn) {
      std::fprintf(stderr, "NFSServer: the volume window's last writes did not all reach the partition\n");
    }
  }
  server_.reset();
  held_.reset();
}
