// ServedVolume: the partition of one mount message opened read-write with
// ntfs-3g inside the NFS app's private mounts: the partition's bytes (or,
// for a BitLocker volume unlocked with the message's credentials, its
// decrypted bytes) are a volume window, on which ntfs-3g mounts the NTFS.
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
  ~ServedVolume();
  // A mount-result code: 0 the NTFS is mounted on folder(). The partition
  // is `window` (resolved in `machine` beforehand; nothing: no such disk) of
  // `machine`, reached through its descriptor; `credential` unlocks it when
  // it is a BitLocker volume. A host device is opened only as `held` (root's
  // record still names it so). `folders` must outlive the volume. Nothing
  // here runs as the user.
  int32_t open(const nfsproto::MessageMount& message, const std::optional<vc::DeviceWindow>& window,
               const vc::MachineFolder& machine, const bitlocker::Credential& credential, const RootFolders& folders,
               std::optional<HeldDevice> held = std::nullopt);
  // Unmounts the NTFS (ntfs-3g writes everything back first), closes the
  // window and lets the device go. `detached`: within what an
  // administrator's detach waits for (ntfs-3g is ended if it takes longer).
  void close(bool detached = false);
  // A detach told the app to let the device go; notice() is readable then (-1: an image).
  bool told() const { return held_ && held_->hold.told(); }
  int notice() const { return held_ ? held_->hold.notice() : -1; }
  std::string folder() const { return std::string(kWorkFolder) + "/export"; }
  bool open() const { return ntfs_.pid() > 0; }
  // Its ntfs-3g, once started, has ended.
  bool ntfsEnded() { return ntfsStarted_ && !ntfs_.running(); }
  // No write is on its way from ntfs-3g to the partition.
  bool settled() const { return !window_ || window_->settled(); }

 private:
  int32_t openBacking(const std::string& partition, const std::optional<vc::DeviceWindow>& window,
                      const vc::MachineFolder& machine, const bitlocker::Credential& credential,
                      const vc::FolderFd& devices, std::unique_ptr<VolumeBacking>& backing);
  void bindOnMountPoint(const nfsproto::MessageMount& message, const vc::MachineFolder& machine);
  bool mounted() const;
  std::optional<HeldDevice> held_;  // goes last: after the device's every descriptor
  std::optional<vc::WriteClaims::Claim> claim_;  // goes after the window's every write
  std::unique_ptr<VolumeWindow> window_;
  Child ntfs_;
  bool ntfsStarted_ = false;
  std::string mountPoint_;  // the bind of the volume on the message's mount point
  std::shared_ptr<void> engine_;  // keeps a BitLocker engine alive for its backing
};
