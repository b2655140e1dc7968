// CloneEnvironment: what the disk clone engine takes from outside: the runner
// of the disk tool and the restore tool, the device names, the enumerator
// that reads the target's new partitions, and its waits.
//
// Production leaves every member at its default; tests give a scripted
// runner, shorten the waits, or both.
//
// Threads: the engine uses its environment on the clone's thread only; the
// members must be callable from that thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "FuncLayer/LibDevMan/TwkDiskDevice.h"
#include "FuncLayer/LibDiskClone/NtfsGrower.h"
#include "Platform/DeviceNodes.h"
#include "Platform/ProcessRunner.h"

struct CloneEnvironment {
  using Wait = std::function<void(std::chrono::milliseconds)>;
  using DiskDeviceMaker = std::function<std::unique_ptr<TwkDiskDevice>()>;

  // Null: vc::ProcessRunner::shared().
  vc::ProcessRunner* runner = nullptr;
  // Resolves /dev/diskN and /dev/diskNsM; must outlive the engine.
  const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared();
  // The engine's pauses between tool runs. Empty: the thread sleeps.
  Wait wait;
  // Empty: a new TwkDiskDevice (so its records show the disk as it is now).
  DiskDeviceMaker diskDevice;
  // Grows a raw-copied NTFS volume to fill its larger partition. Null: the
  // system's tools through a FUSE window (NtfsGrower over nodes and runner).
  std::shared_ptr<NtfsGrower> ntfsGrower;

  vc::ProcessRunner& Runner() const { return runner ? *runner : vc::ProcessRunner::shared(); }
  void Sleep(std::chrono::milliseconds duration) const;
  std::unique_ptr<TwkDiskDevice> MakeDiskDevice() const;
  std::shared_ptr<NtfsGrower> MakeNtfsGrower() const;
};
