#include "FuncLayer/LibDiskClone/NtfsGrower.h"

#include <chrono>

#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/PartitionWindow.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/SystemTools.h"

namespace {

constexpr auto kToolTimeLimit = std::chrono::hours(2);

// ntfsresize does not look for Windows' marks: it would rewrite a volume
// Windows hibernated or left with work in its journal, which Windows then
// resumes or replays over the new layout.
bool shutDownCleanly(const std::string& partition, const vc::DeviceNodes* nodes, std::string* why) {
  CDiskIO device(partition, nodes);
  const AllocationTrust::Answer trust = AllocationTrust::Judge(&device, 0);
  if (trust.fileSystem == AllocationTrust::FileSystem::Ntfs && trust.trusted()) return true;
  if (why) *why = partition + " holds no NTFS volume that was shut down cleanly";
  return false;
}

}  // namespace

NtfsGrower::NtfsGrower(const vc::DeviceNodes* nodes, vc::ProcessRunner& runner) : nodes_(nodes), runner_(runner) {}

bool NtfsGrower::Available() {
  if (!available_) {
    available_ = vc::SystemTools::hostProgram("ntfsresize") && vc::SystemTools::hostProgram("ntfsfix") && mountsWindows();
  }
  return *available_;
}

bool NtfsGrower::mountsWindows() const {
  const bool mounted = PartitionWindow::Mountable();
  if (!mounted) OcLog::Info("no FUSE window can be mounted here: NTFS volumes keep their size in a clone");
  return mounted;
}

bool NtfsGrower::Grow(const std::string& partition, const std::atomic<bool>* cancel, std::string* why) {
  if (!nodes_ || !nodes_->resolve(partition)) {
    if (why) *why = partition + " is no partition of this machine";
    return false;
  }
  if (!shutDownCleanly(partition, nodes_, why)) return false;
  PartitionWindow window;
  if (!window.open(partition, nodes_, true, why)) return false;
  // Without --force: a volume that is not clean is refused, not grown.
  const bool grown =
      runTool("ntfsresize", {"--no-progress-bar", window.file()}, cancel, "Successfully resized NTFS", why) &&
      runTool("ntfsfix", {"-d", window.file()}, cancel, "processed successfully", why);
  // Done means on the device: the tools' writes pass through the window.
  if (!window.close()) {
    if (grown && why) *why = "the disk did not take a write of the grown volume";
    return false;
  }
  return grown;
}

bool NtfsGrower::runTool(const std::string& name, const std::vector<std::string>& args,
                         const std::atomic<bool>* cancel, const char* success, std::string* why) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::hostProgram(name).value_or("/nonexistent/" + name);
  spec.args = args;
  spec.stdinData = "y\n";  // ntfsresize's "Are you sure you want to proceed"
  spec.mergeStderr = true;
  spec.timeout = kToolTimeLimit;
  spec.cancel = cancel;
  const vc::ProcessResult run = runner_.run(spec);
  OcLog::Info(name + ": " + run.out);
  if (run.ok() && run.out.find(success) != std::string::npos) return true;
  if (why) *why = name + " failed: " + run.out.substr(run.out.size() > 400 ? run.out.size() - 400 : 0);
  return false;
}
