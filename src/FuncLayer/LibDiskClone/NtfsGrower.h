// NtfsGrower: makes an NTFS volume fill the partition it starts, after a
// clone put it into a larger partition than its own.
//
// The system's ntfsresize does the growing; it needs a file that is exactly
// the partition, while a partition here is a byte window of an image file or
// a device. The window is handed to it as one file through FUSE
// (VolumeWindow), which a user who is not root can mount where the system
// lets users use FUSE. A volume whose map AllocationTrust does not trust
// (hibernated, work in its journal, marked dirty) is refused before anything
// is written: ntfsresize would rewrite a hibernated one. ntfsresize itself
// refuses a volume that fails its own consistency check, and marks a volume
// it grew for a check at Windows' next start; ntfsfix -d then clears that
// mark, because ntfs-3g, the NTFS service and this system's clean checks
// refuse a volume that carries it. The tools are taken from the system's
// folders only.
//
// Threads: one thread at a time; Grow and the first Available block while
// the tools run or the trial window mounts. The DeviceNodes and the runner
// are lent and must outlive the grower.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "Platform/DeviceNodes.h"
#include "Platform/ProcessRunner.h"

class NtfsGrower {
 public:
  NtfsGrower(const vc::DeviceNodes* nodes, vc::ProcessRunner& runner);
  virtual ~NtfsGrower() = default;

  // True when volumes can be grown here: both tools are installed and a
  // FUSE window mounts (tried once, then remembered).
  virtual bool Available();
  // Grows the NTFS volume at the start of `partition` ("/dev/diskNsM") to the
  // partition's end. False, with `why` saying what failed, when a tool
  // refused or failed or the window could not be made. `cancel` (may be
  // null) ends a running tool.
  virtual bool Grow(const std::string& partition, const std::atomic<bool>* cancel, std::string* why);

 private:
  bool mountsWindows() const;
  bool runTool(const std::string& name, const std::vector<std::string>& args, const std::atomic<bool>* cancel,
               const char* success, std::string* why);

  const vc::DeviceNodes* nodes_;
  vc::ProcessRunner& runner_;
  std::optional<bool> available_;
};
