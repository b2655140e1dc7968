// DiskTaskEnvironment: what the disk and volume tasks take from outside:
// their waits, the file viewer, and the makers of the disk-tool operations
// and of the enumerator that reads a fresh record after a change.
//
// Production leaves every member at its default; tests shorten the waits or
// record them, and install a recording workspace.
//
// Threads: a task copies its environment at creation and uses it on its own
// thread; the members must be callable from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDevOp/TwkDiskOp.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "Platform/Workspace.h"

struct DiskTaskEnvironment {
  using Wait = std::function<void(std::chrono::milliseconds)>;

  // Empty: the task's thread sleeps. The disk and volume tasks cannot be
  // stopped, so nothing needs to wake them.
  Wait wait;
  // After the monitor is resumed, before the final value: lets the monitor
  // scan the changed machine before the interface hears of the end.
  std::chrono::milliseconds settle{2000};
  // After the eject command, before asking whether the disk is gone.
  std::chrono::milliseconds ejectSettle{5000};
  // Null: vc::Workspace::shared().
  vc::Workspace* workspace = nullptr;
  // Empty: the default operations (volume operations that list the disks
  // through TwkVolumeDirectory::defaultFactory) and enumerator.
  std::function<std::unique_ptr<TwkVolumeOp>()> volumeOps;
  std::function<std::unique_ptr<TwkDiskOp>()> diskOps;
  std::function<std::unique_ptr<TwkDiskDevice>()> diskDevice;

  void Sleep(std::chrono::milliseconds duration) const;
  vc::Workspace& Workspace() const;
  std::unique_ptr<TwkVolumeOp> MakeVolumeOp() const;
  std::unique_ptr<TwkDiskOp> MakeDiskOp() const;
  // A new enumerator, so the records it reads show the machine as it is now.
  std::unique_ptr<TwkDiskDevice> MakeDiskDevice() const;
};
