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

#include "FuncLayer/LibDevMan/TwkNfsVolumeInfo.h"

class TwkNfsService {
 public:
  static constexpr int64_t kUnmountInUse = -0x1070011;      // 0xFEF8FFEF: mount point in use
  static constexpr int64_t kUnmountNotHeld = -0x1070010;    // 0xFEF8FFF0: the server does not hold it
  static constexpr int64_t kUnmountNoServer = -0x107000F;   // 0xFEF8FFF1: no server, or it failed

  virtual ~TwkNfsService() = default;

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

  // The process's service (never null).
  static std::shared_ptr<TwkNfsService> sharedInstance();
  // Replaces the process's service; null puts back the one that serves nothing.
  static void Install(std::shared_ptr<TwkNfsService> service);
  // A service that serves nothing.
  static std::shared_ptr<TwkNfsService> NotServed();
};
