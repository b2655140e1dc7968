// ServedVolume: the partition of one mount message opened read-write with
// ntfs-3g inside the NFS app's private mounts: the partition's bytes (or,
// for a BitLocker volume unlocked with the message's credentials, its
// decrypted bytes) are a volume window, on which ntfs-3g mounts the NTFS.
// The window is served by the app's WindowServer, which opens the backing
// (openBacking()); the volume mounts it here, alone opens its file and
// hands the kernel's cached writes of it on (WindowWriteBack).
// A host device's partition comes with root's hold on the device
// (DeviceHolds), which the volume keeps until every descriptor of the
// device is closed and ntfs-3g ended; told() says when a detach asks for it.
// The partition's bytes are claimed for this app alone (WriteClaims) before
// anything is read or written, and refused when the host has them in use.
// Root's folders it uses (the claims', the logs') come as descriptors
// opened before the app entered its own mounts, whose /run hides root's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FuncLayer/LibBitLocker/Unlock.h"
#include "Platform/DeviceHolds.h"
#include "Platform/HostAttachments.h"
#include "Platform/MachineFolder.h"
#include "Platform/WriteClaims.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/nfsapp/Child.h"
#include "FuncLayer/DiskParse/VolumeWindow.h"
#include "mac_ntfs/nfsapp/WindowServer.h"

class ServedVolume {
 public:
  static constexpr const char* kWorkFolder = "/run/volcraft-nfs";
  // Root's hold on a host device, and the entry of root's record it was taken by.
  struct HeldDevice {
    vc::DeviceHolds::Hold hold;
    vc::HostAttachments::Device device;
  };
  // Root's folders, opened while the app still saw them.
  struct RootFolders {
    vc::FolderFd devices;  // RootState::devices(): where the claims lie
    vc::FolderFd logs;     // RootState::running() for the user: its logs and share files
  };
  // What the window's server keeps for the backing it opened.
  struct Kept {
    std::optional<vc::WriteClaims::Claim> claim;  // goes after the window's every write
    std::shared_ptr<void> engine;                 // a BitLocker engine behind the backing
  };
  ~ServedVolume();
  // In the window's server: the backing of `window` (resolved in `machine`
  // beforehand; nothing: no such disk) of `machine`, reached through its
  // descriptor, claimed, and unlocked with `credential` when it is a
  // BitLocker volume. A host device is opened only as `held` (root's record
  // still names it so). A mount-result code; 0 with `backing` set.
  static int32_t openBacking(const std::string& partition, const std::optional<vc::DeviceWindow>& window,
                             const vc::MachineFolder& machine, const bitlocker::Credential& credential,
                             const vc::FolderFd& devices, const std::optional<HeldDevice>& held,
                             std::unique_ptr<VolumeBacking>& backing, Kept& kept);
  // A mount-result code: 0 the NTFS is mounted on folder(). `server`
  // serves the window of the message's partition (it opens the backing);
  // `machine` is where its mount point lies. `folders` must outlive the
  // volume. Nothing here runs as the user.
  int32_t open(const nfsproto::MessageMount& message, WindowServer server, const vc::MachineFolder& machine,
               const RootFolders& folders, std::optional<HeldDevice> held = std::nullopt);
  // Unmounts the NTFS (ntfs-3g writes everything back first), closes the
  // window and lets the device go. `detached`: within what an
  // administrator's detach waits for (ntfs-3g is ended if it takes longer).
  void close(bool detached = false);
  // A detach told the app to let the device go; notice() is readable then (-1: an image).
  bool told() const { return held_ && held_->hold.told(); }
  int notice() const { return held_ ? held_->hold.notice() : -1; }
  std::string folder() const { return std::string(kWorkFolder) + "/export"; }
  std::string windowFolder() const { return std::string(kWorkFolder) + "/window"; }
  bool open() const { return ntfs_.pid() > 0; }
  // Its ntfs-3g, once started, has ended.
  bool ntfsEnded() { return ntfsStarted_ && !ntfs_.running(); }
  // The window's server ended while the window was mounted.
  bool windowEnded() const { return windowMounted_ && server_ && server_->ended(); }
  // No write is on its way from ntfs-3g to the partition.
  bool settled() { return !windowMounted_ || writeBack_.settled(); }

 private:
  void bindOnMountPoint(const nfsproto::MessageMount& message, const vc::MachineFolder& machine);
  bool mounted() const;
  std::optional<HeldDevice> held_;  // goes last: after the device's every descriptor
  std::optional<WindowServer> server_;
  bool windowMounted_ = false;
  WindowWriteBack writeBack_;
  Child ntfs_;
  bool ntfsStarted_ = false;
  std::string mountPoint_;  // the bind of the volume on the message's mount point
};
