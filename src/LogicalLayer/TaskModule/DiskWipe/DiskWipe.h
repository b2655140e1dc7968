// DiskWipe: task type 16, the wipe of a whole disk or of one volume.
//
// Parameters: key 0 the target's identifier ("disk4" or "disk4s2", "/dev/"
// may lead), key 1 the method's position (0..7, WipeMethod order), key 2
// non-zero to overwrite only the free clusters of the volume's file system
// (DiskWiper::Scope::FreeSpace; its files stay, and a volume that was
// mounted is mounted again afterwards). The
// running system's disk, its container and their volumes are refused with
// DiskWiper::kRunningSystem; the busy check is the task module's.
//
// The run pauses the device monitor, unmounts the target with the disk tool
// (never forced: a volume in use is not pulled from under its user), wipes it
// with DiskWiper and resumes the monitor. Progress: 0..99 with the pass as
// code; the end is one report, 100 with the number of passes as code, or the
// negated DiskWiper code with the pass reached as code. The log and result()
// hold the engine's text saying how far it got.
//
// Threads: configured before the start; Stop from any thread ends the run
// at the engine's next chunk.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class DiskWipe : public ParameterTask {
 public:
  struct Environment {
    DiskWiper::Services wiper;
    // Runs the disk tool with these arguments; true on success. Empty: DiskTool::Run.
    std::function<bool(const std::vector<std::string>&)> diskTool;
    // The progress engine's clock; null: the system clock.
    std::shared_ptr<ProgressClock> progressClock;
  };

  DiskWipe();
  explicit DiskWipe(Environment env);
  ~DiskWipe() override;

  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;
  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { m_device = std::move(device); }
  bool TaskFunc() override;
  void Stop() override;

  // The last run's result, once TaskFunc has returned.
  std::optional<DiskWiper::Result> result() const;

 private:
  bool VerifyTarget(const std::string& identifier, int64_t* errCode) const;
  bool Unmount() const;
  void MountAgain() const;
  bool RunDiskTool(const std::vector<std::string>& args) const;
  void End(const DiskWiper::Result& result);

  const Environment m_env;
  std::shared_ptr<DeviceModule> m_device;
  std::string m_target;  // "disk4" or "disk4s2"
  std::optional<WipeMethod> m_method;
  bool m_freeSpace = false;
  mutable bool m_wasMounted = false;  // the volume was mounted before the run (TaskFunc's thread)
  std::atomic<bool> m_stop{false};

  mutable std::mutex m_lock;  // guards the two below
  DiskWiper* m_wiper = nullptr;
  std::optional<DiskWiper::Result> m_result;
};

class DiskWipeFactory : public DiskWipeTaskFactory {
 public:
  DiskWipeFactory() = default;
  explicit DiskWipeFactory(DiskWipe::Environment env) : env_(std::move(env)) {}
  std::shared_ptr<ParameterTask> makeDiskWipe() override { return std::make_shared<DiskWipe>(env_); }

 private:
  DiskWipe::Environment env_;
};
