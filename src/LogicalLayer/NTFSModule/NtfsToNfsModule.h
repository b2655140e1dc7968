// NtfsNfsModule: the controller of the "NTFS Write" feature: finds and ends
// the processes that keep a volume busy, turns write access on (the volume is
// served through the NTFS write service) and off (unmounted there and
// mounted natively again), and keeps the device model in step.
//
// A conflict names each process with the program file it runs, read from
// the kernel; ending conflicts (only ever on the user's word) ends a process
// only while it still runs exactly that program: polite request first, force
// only for that same process after a grace period, never a bare pid.
//
// Every request runs on a thread of its own; results come back through the
// four callbacks, on that thread (the receiver moves to the main thread
// before touching the interface). The device monitor is paused for the whole
// of an enable or disable. Requests' threads are joined by the destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LogicalLayer/NTFSModule/ConflicAppInfo.h"
#include "Platform/ProcessEnder.h"

class DeviceModule;
class TwkNfsService;

class NtfsNfsModule {
 public:
  using ConflictFunc = std::function<void(bool found, std::optional<std::vector<ConflicAppInfo>> apps)>;
  using EnableFunc = std::function<void(int64_t errorCode, const std::string& mountPoint)>;
  using DisableFunc = std::function<void(int64_t code)>;
  using KillFunc = std::function<void(bool done)>;

  // What the module asks of the rest of the system; tests give their own.
  struct Services {
    std::function<std::shared_ptr<TwkNfsService>()> nfs;
    // The processes that hold a folder, each with the program it runs.
    std::function<std::vector<vc::ProcessIdentity>(const std::string& folder)> processesUsing;
    // Ends processes, each only while it still runs its recorded program.
    std::function<vc::ProcessEnder::Outcome(const std::vector<vc::ProcessIdentity>&)> endProcesses;
    std::function<bool(const std::string& identifier)> nativeMount;
    std::function<bool(const std::string& path)> openInFinder;
    std::function<void(std::chrono::milliseconds)> sleep;
  };
  static Services defaultServices();

  explicit NtfsNfsModule(Services services = defaultServices());
  ~NtfsNfsModule();
  static NtfsNfsModule& sharedInstance();

  void setDeviceModule(std::shared_ptr<DeviceModule> device);
  std::shared_ptr<DeviceModule> getDeviceModule();
  void setNfsConfigAppFunc(ConflictFunc f);
  void setEnableNtfsWriteFunc(EnableFunc f);
  void setDisableNtfsWriteFunc(DisableFunc f);
  void setKillConflictAppFunc(KillFunc f);

  void checkConflictApp(const std::string& path);
  void killConflictApp(const std::vector<ConflicAppInfo>& apps);
  void enableNtfsWrite(const std::string& volume, const std::string& volumeName, const std::string& phyDiskIdentifier,
                       const std::string& phyDiskName, const std::optional<std::string>& password);
  void disableNtfsWrite(const std::optional<std::string>& volume);
  bool openInFinder(const std::string& path);
  // Waits for every request started so far (tests).
  void waitForRequests();
  // Request threads not yet joined: the running ones and those that ended
  // since the last request started (tests).
  size_t heldThreads();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  // Runs `work` on a thread of its own; joins the threads that have ended first.
  void spawn(std::function<void()> work);
  void nfs_unMount_callBack(const std::string& partition, int code);
  void refreshVolume(const std::string& identifier, int32_t operation);
  // Nothing when `path` is not an absolute folder path.
  std::optional<std::vector<ConflicAppInfo>> conflictsOf(const std::string& path);

  Services services_;
  std::mutex lock_;  // guards the fields below
  std::shared_ptr<DeviceModule> device_;
  ConflictFunc nfsconfigappFunc_;
  EnableFunc enablentfswriteFunc_;
  DisableFunc disablentfswriteFunc_;
  KillFunc killconflictAppFunc_;
  std::vector<Worker> threads_;
};
