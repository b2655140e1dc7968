// OsCloneEnvironment: what the system clone engine takes from outside: the
// runners of its tools, the launcher of the restore (administrator rights),
// the enumerator of the target's volumes, the folder that stands for the
// running system's "/", and its pauses.
//
// Production leaves every member at its default; tests give a launcher that
// runs the restore directly and shorten the pauses.
//
// Threads: the engine uses its environment on its own thread and on the
// thread that stops it; the members must be callable from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "Platform/PrivilegedLauncher.h"
#include "Platform/ProcessRunner.h"

struct OsCloneEnvironment {
  using DiskDeviceMaker = std::function<std::unique_ptr<TwkDiskDevice>()>;

  // Null: vc::ProcessRunner::shared() (the erase, the disk tool, cp, xattr).
  vc::ProcessRunner* runner = nullptr;
  // Null: vc::PrivilegedLauncher::shared() (the restore).
  vc::PrivilegedLauncher* launcher = nullptr;
  // Empty: a new TwkDiskDevice per query.
  DiskDeviceMaker diskDevice;
  // Where the running system's "/" lies. Empty: the simulated machine's folder.
  std::string systemRoot;
  // After the erase, before the restore starts.
  std::chrono::milliseconds restoreDelay{10000};
  // After the restore, before the preboot repair starts.
  std::chrono::milliseconds repairDelay{3000};
  // Between two tries of one file copy.
  std::chrono::milliseconds copyRetryPause{10};

  vc::ProcessRunner& Runner() const { return runner ? *runner : vc::ProcessRunner::shared(); }
  vc::PrivilegedLauncher& Launcher() const { return launcher ? *launcher : vc::PrivilegedLauncher::shared(); }
  std::unique_ptr<TwkDiskDevice> MakeDiskDevice() const {
    return diskDevice ? diskDevice() : std::make_unique<TwkDiskDevice>();
  }
};
