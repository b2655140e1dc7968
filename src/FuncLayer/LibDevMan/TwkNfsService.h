// TwkNfsService: what the device services ask of the NTFS write service
// (the local network-file-system bridge that serves NTFS and unlocked
// BitLocker volumes read-write).
//
// The service's subsystem installs its implementation with Install(); until
// then sharedInstance() is a service that serves nothing: no volume info,
// status -1, and unmounts answer "no server".
//
// Threads: implementations are called from scan threads, task threads and the
// device monitor at once and guard themselves. Install() and sharedInstance()
// may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <functional>

#include "FuncLayer/LibDevMan/TwkNfsMountResultInfo.h"
#include "FuncLayer/LibDevMan/TwkNfsVolumeInfo.h"

class TwkNfsService {
 public:
  static constexpr int64_t kUnmountInUse = -0x1070011;      // 0xFEF8FFEF: mount point in use
  static constexpr int64_t kUnmountNotHeld = -0x1070010;    // 0xFEF8FFF0: the server does not hold it
  static constexpr int64_t kUnmountNoServer = -0x107000F;   // 0xFEF8FFF1: no server, or it failed

  // Mount codes (the server's codes mapped).
  static constexpr int64_t kMountFailed = -0x1070003;         // no defined meaning
  static constexpr int64_t kMountBadCredentials = -0x1070004;
  static constexpr int64_t kMountAlreadyServed = -0x1070005;
  static constexpr int64_t kMountNoPort = -0x1070006;
  static constexpr int64_t kMountNoApp = -0x1070007;
  static constexpr int64_t kMountNoDevice = -0x1070008;
  static constexpr int64_t kMountAppNotExecutable = -0x1070009;
  static constexpr int64_t kMountExportsFailed = -0x107000A;
  static constexpr int64_t kMountNotNtfs = -0x107000B;
  static constexpr int64_t kMountHeldByDriver = -0x107000C;
  static constexpr int64_t kMountInUse = -0x107000D;
  static constexpr int64_t kMountPermissionDenied = -0x107000E;

  using UnmountCallback = std::function<void(const std::string& partition, int code)>;

  virtual ~TwkNfsService() = default;

  // Starts the service (application start); failures are only logged.
  virtual void start_nfs_service() {}
  // Serves `identifier` read-write and mounts it. With credentials: the
  // first given and non-empty of password, recovery password, key file path
  // unlocks a BitLocker volume; a missing physical disk name fails at once.
  virtual TwkNfsMountResultInfo mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                               const std::string& phyDiskIdentifier,
                                               const std::optional<std::string>& phyDiskName,
                                               const std::optional<std::string>& password,
                                               const std::optional<std::string>& recoveryPassword,
                                               const std::optional<std::string>& bekFile);
  // Without credentials (the password is accepted and not used).
  virtual TwkNfsMountResultInfo mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                               const std::string& phyDiskIdentifier, const std::string& phyDiskName,
                                               const std::optional<std::string>& password);
  // Called on the service's own thread when a served partition was unmounted.
  virtual void setNfsUnMountCallBack(UnmountCallback callback);

  // `identifier`: the partition, without "/dev/". Absent when not served.
  virtual std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string& identifier) = 0;
  // 0 idle, 1 busy, -1 not served.
  virtual int32_t getNfsVolumeStatus(const std::string& identifier) = 0;
  // 0 done, or one of the kUnmount codes.
  virtual int64_t unmountNfsVolume(const std::string& identifier) = 0;
  // Stops the server, which unmounts every partition it serves: 0 when all
  // were released (or no server runs), 1 when a served partition is busy or
  // failed to unmount. Blocks until the server has answered.
  virtual int32_t stop_nfs_service() { return 0; }
  // The service still holds `identifier` (its NFS app has not let it go yet).
  virtual bool isServing(const std::string& /*identifier*/) { return false; }

  // The process's service (never null).
  static std::shared_ptr<TwkNfsService> sharedInstance();
  // Replaces the process's service; null puts back the one that serves nothing.
  static void Install(std::shared_ptr<TwkNfsService> service);
  // A service that serves nothing.
  static std::shared_ptr<TwkNfsService> NotServed();
};
