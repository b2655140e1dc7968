// One volume of the healthy-volume sweep, from its seed to a verdict on
// ours: the volume made by the real tools (mkntfs and ntfs-3g, mkfs.exfat
// and exfat-fuse), the content of its shape written, its check tools asked
// and every file read back by its driver and by sleuthkit. Only a volume
// those tools call clean and read back as written goes on; then the map
// check (AllocationTrust::Judge) must trust it, the used-cluster copy
// (VolumeCopyPlan) and the free-space wipe (DiskWiper) must keep every file
// and stream, and the tools must still call it clean.
//
// Plain code over the tools: no test framework, so a benchmark and a test
// run the same. Root only (loop devices, FUSE).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "helpers/HealthyVolumeOracle.h"
#include "helpers/HealthyVolumeShape.h"
#include "helpers/HealthyVolumeWriter.h"

namespace vcsweep {

struct SweepOutcome {
  HealthyVolumeShape shape;
  std::string cannotRun;    // no FUSE or no loop device here: why
  std::string skippedBy;    // a tool that made or checked it refused it as made
  std::string skipDetail;
  MadeCounts made;
  std::vector<ToolVerdict> toolsBefore;
  std::vector<std::string> notes;           // what sleuthkit reads otherwise as made
  std::vector<std::string> attributeLists;  // NTFS records behind an attribute list
  AllocationTrust::Answer answer;
  bool judged = false;
  std::string copy;                  // the used-cluster copy's plan, in words
  bool copyRefused = false;          // the plan copies every block: the map was refused
  std::vector<ToolVerdict> toolsOnCopy;
  std::vector<std::string> copyDiffers;
  DiskWiper::Result wipe;
  std::vector<ToolVerdict> toolsAfter;
  std::vector<std::string> differs;  // after the wipe, by the driver and by sleuthkit
  std::vector<std::pair<std::string, double>> phases;  // seconds of each step
  double seconds = 0;

  bool ran() const { return cannotRun.empty() && skippedBy.empty() && judged; }
  // Each way ours failed a healthy volume, in words; empty when it did not.
  std::vector<std::string> disagreements() const;
  // The volume, what was made, the tools' and our verdicts, the copy, the
  // wipe and what differs after it: lines for a person.
  std::string report() const;
  // "agrees", "skipped by TOOL: ...", "disagrees: ...", "cannot run: ...".
  std::string result() const;
};

// Makes the volume of `seed` in `work` (an empty folder of its own, left
// with the images in it) and judges ours on it.
SweepOutcome sweepOne(uint64_t seed, const std::string& work);

}  // namespace vcsweep
