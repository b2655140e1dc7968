// CloneTaskEnvironment: what the two clone tasks take from outside: their
// waits, the write probe's size, the volume operations that detach and
// attach the disks' volumes, the stability check of a system clone's target,
// and the environments of the engines they drive.
//
// Production leaves every member at its default; tests shorten the waits and
// the probe and point the engines at their own runners.
//
// Threads: a task copies its environment at creation; the members must be
// callable from the task's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/LibDevPowerMan/TwkDevPowerMan.h"
#include "FuncLayer/LibDiskClone/CloneEnvironment.h"
#include "FuncLayer/LibOsClone/OsCloneEnvironment.h"

struct CloneTaskEnvironment {
  using Wait = std::function<void(std::chrono::milliseconds)>;

  // The disk clone's own pauses (1 s before the start, 0.5 s before the
  // volumes come back). Empty: the task's thread sleeps.
  Wait wait;
  // The write probe: `probeWrites` writes of `probeBuffer` bytes of zeros
  // over the start of the target.
  uint32_t probeBuffer = 0x400000;
  uint32_t probeWrites = 25;
  // Empty: volume operations over the default volume directory.
  std::function<std::unique_ptr<TwkVolumeOp>()> volumeOps;
  // Null: TwkDevPowerMan::sharedInstance().
  TwkDevPowerMan* power = nullptr;
  CloneEnvironment diskClone;
  OsCloneEnvironment osClone;

  void Sleep(std::chrono::milliseconds duration) const;
  std::unique_ptr<TwkVolumeOp> MakeVolumeOp() const;
  TwkDevPowerMan& Power() const { return power ? *power : TwkDevPowerMan::sharedInstance(); }
};
