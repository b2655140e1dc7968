// The outside programs of the healthy-volume sweep, run without a test
// framework so that a benchmark shares them: a tool run (argv, time limit,
// output kept), a loop device and a FUSE driver's mount, each undone by its
// destructor. Root only; where FUSE or loop devices are missing, the mount
// and the loop device say so and nothing is left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vcsweep {

struct ToolRun {
  int status = -1;  // exit code; -1 when it did not start or was ended
  std::string out;
  std::string err;
  bool ok() const { return status == 0; }
};


// The last line a tool wrote to its standard error, else to its standard
// output, else its exit status.
std::string lastLine(const ToolRun& run);

// The system folders first on PATH (mkntfs and fsck.exfat live in /usr/sbin).
ToolRun runTool(const std::vector<std::string>& argv, std::chrono::seconds limit = std::chrono::seconds(180));

// /dev/fuse can be opened and mounts are allowed.
bool fuseAvailable();

// A loop device over `image` in sectors of `sectorSize`, read-only or not.
class SweepLoop {
 public:
  SweepLoop(const std::string& image, uint32_t sectorSize, bool readOnly);
  ~SweepLoop() { detach(); }
  SweepLoop(const SweepLoop&) = delete;
  SweepLoop& operator=(const SweepLoop&) = delete;

  const std::string& path() const { return path_; }  // empty: none could be made
  bool detach();

 private:
  std::string path_;
};

// A FUSE driver kept in the foreground by its own arguments (`argv`, the
// folder `at` last), so that unmount() returns once the driver has written
// everything back and ended. Its output goes nowhere.
class DriverMount {
 public:
  DriverMount(const std::vector<std::string>& argv, std::string at);
  ~DriverMount() { unmount(); }
  DriverMount(const DriverMount&) = delete;
  DriverMount& operator=(const DriverMount&) = delete;

  bool mounted() const;
  // False when the folder could not be unmounted in time (it is then
  // detached lazily and the driver ended), or when the driver did not end
  // within `driverEnds` of its unmount: a copy of the mount in another
  // mount namespace keeps the volume, and its driver, alive. The driver is
  // ended then, and heldBy() names the processes whose mounts held it.
  bool unmount(std::chrono::milliseconds driverEnds = std::chrono::seconds(30));
  // After an unmount() whose driver did not end: "pid N (name)" of each
  // mount namespace that still held the volume; empty when none did.
  const std::string& heldBy() const { return heldBy_; }

 private:
  std::string at_;
  pid_t pid_ = -1;
  std::string heldBy_;
};

// The device number ("major:minor") of what is mounted at `at` in this
// process's mounts; empty when nothing is.
std::string mountedNumber(const std::string& at);
// "pid N (name)" of one process in each mount namespace whose mounts hold
// the file system of device number `number`.
std::string mountHolders(const std::string& number);

// Unmounts whatever is still mounted below `folder` and detaches the loop
// devices over its files: what a run ended from outside leaves behind.
void releaseBelow(const std::string& folder);

}  // namespace vcsweep
