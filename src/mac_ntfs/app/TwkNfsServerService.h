// TwkNfsServerService: the NTFS write service of the application: the
// process's one NTFSServer behind TwkNfsService, its integer results turned
// into records and negative disk-manager codes.
//
// The NFS app is "NFSServer" in the folder of the running executable. The
// server's log goes to the user's Logs folder.
//
// Threads: as TwkNfsService; the unmount callback runs on the server's poll
// thread, with no lock of the service held.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "FuncLayer/LibDevMan/TwkNfsService.h"

class NTFSServer;

class TwkNfsServerService final : public TwkNfsService {
 public:
  // `appPath` empty: the NFS app beside the running executable.
  explicit TwkNfsServerService(std::string appPath = {});
  ~TwkNfsServerService() override;

  void start_nfs_service() override;
  int32_t stop_nfs_service() override;
  TwkNfsMountResultInfo mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                       const std::string& phyDiskIdentifier,
                                       const std::optional<std::string>& phyDiskName,
                                       const std::optional<std::string>& password,
                                       const std::optional<std::string>& recoveryPassword,
                                       const std::optional<std::string>& bekFile) override;
  TwkNfsMountResultInfo mountNfsVolume(const std::string& identifier, const std::string& volumeName,
                                       const std::string& phyDiskIdentifier, const std::string& phyDiskName,
                                       const std::optional<std::string>& password) override;
  int64_t unmountNfsVolume(const std::string& identifier) override;
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string& identifier) override;
  int32_t getNfsVolumeStatus(const std::string& identifier) override;
  void setNfsUnMountCallBack(UnmountCallback callback) override;
  bool isServing(const std::string& identifier) override;

  // The server's mount code as the service's error code.
  static int64_t mountCode(int serverCode);
  static int64_t unmountCode(int serverCode);
  // Every blank, double quote and dollar sign preceded by a backslash.
  static std::string escapePathForTerminal(const std::string& path);
  // Output (standard output and error) of `program` run with `arguments`;
  // never through a shell.
  static std::string executeCommand(const std::string& program, const std::vector<std::string>& arguments);

  NTFSServer& server() { return *server_; }

 private:
  void onUnmounted(const std::string& partition, int code);
  std::unique_ptr<NTFSServer> server_;
  std::mutex callbackLock_;  // guards callback_
  UnmountCallback callback_;
};
