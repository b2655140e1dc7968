/*
 * Copies the running system onto another disk in the background: it erases the target as APFS,
 * finds the new volume, restores "/" onto it and, where needed, repairs its preboot data.
 * startOSClone launches Run on its own thread, and Run goes through the steps in order, stopping
 * at the first that returns false. Progress, failures and cancellation all leave through Report.
 * bAbort_ is the shared stop flag, watched by the tools and the pauses, while lifeLock_ guards the
 * thread handle and lets a stop wake a pause.
 */
#include "FuncLayer/LibOsClone/OsClone.h"

#include <sstream>

#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/Paths.h"
#include "Platform/SystemTools.h"

namespace {

constexpr char kDiskTool[] = "/usr/sbin/diskutil";
constexpr char kRestoreTool[] = "/usr/sbin/asr";

// "/dev/disk2" becomes "disk2"; a name without the prefix is kept.
std::string withoutDev(const std::string& disk) { return disk.rfind("/dev/", 0) == 0 ? disk.substr(5) : disk; }

}  // namespace

OsClone::OsClone(OsCloneEnvironment env) : env_(std::move(env)) {}

OsClone::~OsClone() {
  // Set before the stop flag, so that Report passes nothing more on while the run winds down.
  silenced_.store(true);
  bAbort_.store(true);  // ends a running erase or restore
  std::thread run;
  {
    // Taken and left: a pause is now either waiting or sees the stop.
    std::lock_guard lock(lifeLock_);
    run = std::move(runThread_);
  }
  wake_.notify_all();
  // Joined without the lock: a pause of the run needs it to wake.
  if (!run.joinable()) return;
  // A thread cannot join itself. This case arises when the object's last reference is released on
  // the run thread, for instance the one held by whileRunning.
  if (run.get_id() == std::this_thread::get_id()) {
    run.detach();
  } else {
    run.join();
  }
}

bool OsClone::startOSClone(const std::string& target, std::shared_ptr<void> whileRunning) {
  targetDiskIdentifer_ = target;
  nRestoreStep_.store(1);
  Report(0, kStageStart);
  Report(2, kStageErase);
  std::lock_guard lock(lifeLock_);
  // A stop that came before the start wins, and no thread is launched. A finished run stays
  // joinable until it is moved out, so a second start launches nothing either.
  if (bAbort_.load() || runThread_.joinable()) return true;
  // The thread's closure owns whileRunning, which keeps what it refers to alive until Run has
  // returned.
  runThread_ = std::thread([this, whileRunning = std::move(whileRunning)] { Run(); });
  return true;
}

void OsClone::stopOSClone() {
  bAbort_.store(true);  // ends the erase or restore process group under way
  std::thread run;
  {
    std::lock_guard lock(lifeLock_);
    // Called on the run thread itself, the handle stays in place for the destructor to deal with.
    // Otherwise it is moved out under the lock, so only one caller can join it.
    if (runThread_.joinable() && runThread_.get_id() != std::this_thread::get_id()) run = std::move(runThread_);
  }
  wake_.notify_all();
  if (run.joinable()) run.join();
  OcLog::Info("OsClone stopped");
  // Sent after the join, so no progress value from the joined run can follow the cancellation.
  Report(static_cast<int32_t>(kCanceled), 0);
}

void OsClone::Run() {
  // Each step reports its own failure, so nothing is added here. The order matters, because
  // Restore looks for the volume that EraseTarget creates.
  if (!EraseTarget() || !Pause(env_.restoreDelay) || !Restore()) return;
  OcLog::Info("begining beginRepairPreebootTask");
  if (!isNeedRepairPreboot()) {
    repairAppQuarantine();
    Report(100, kStageRepair);
    OcLog::Info("beginRepairPreebootTask finished");
    return;
  }
  if (pTaskProgress_) pTaskProgress_->SetStage(TASK_PROGRESSTYPE_TIMED_STEPPED, 91, 100, kStageRepair, 30);
  OcLog::Info("beginRepairPreebootTask finished");
  if (Pause(env_.repairDelay)) RepairPreboot();
}

// False when the run ends here (failed or stopped).
bool OsClone::EraseTarget() {
  const std::vector<std::string> args = {"erasedisk", "APFS", kTargetName, targetDiskIdentifer_};
  OcLog::Info("diskutil erasedisk APFS " + std::string(kTargetName) + " " + targetDiskIdentifer_);
  const auto program = SimulatedTool::path(kDiskTool);
  vc::ProcessSpec spec;
  spec.program = program.value_or(kDiskTool);
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  spec.cancel = &bAbort_;
  spec.onOutput = [this](std::string_view chunk) { HandleEraseOutput(std::string(chunk)); };
  // The tool runs only when a simulated one exists. The fallback path in spec.program is never
  // executed; an empty result is used instead.
  const vc::ProcessResult result = program ? env_.Runner().run(spec) : vc::ProcessResult{};
  // Tested before the result, since a tool ended by a stop would otherwise be reported as a failed
  // erase.
  if (bAbort_.load()) return false;
  Report(10, kStageErase);
  if (result.ok()) return true;
  Report(static_cast<int32_t>(kEraseFailed), kStageErase);
  return false;
}

void OsClone::HandleEraseOutput(const std::string& chunk) {
  if (chunk.empty() || bAbort_.load()) return;
  // The value counts chunks of output, whatever they say; it is not a percentage read from the
  // tool.
  Report(eraseValue_ > 10 ? 9 : eraseValue_, kStageErase);
  ++eraseValue_;
  OcLog::Info(chunk);
}

// The volume the erase made: found on the target disk by its identifier,
// not by a mount-point name another volume could hold.
std::optional<std::string> OsClone::RestoredVolume() const {
  const auto device = env_.MakeDiskDevice();
  const auto containers = device->getDiskContainerList(withoutDev(targetDiskIdentifer_));
  std::optional<std::string> found;
  // A missing list is treated as an empty one, so a failed query ends as "no volume found".
  for (const auto& c : containers.value_or(TwkDiskDevice::Containers{})) {
    const auto volumes = device->getContainerVolumeList(c->diskIdentifier.value_or(""));
    for (const auto& v : volumes.value_or(TwkDiskDevice::Volumes{})) {
      if (v->volumeName.value_or("") != kTargetName) continue;
      if (found) return std::nullopt;  // not one volume: which one is unsure
      found = v->diskIdentifier;
    }
  }
  return found;
}

bool OsClone::Restore() {
  const auto volume = RestoredVolume();
  const auto program = SimulatedTool::path(kRestoreTool);
  // An empty identifier is refused as well, because the target built below would be just "/dev/".
  if (!volume || volume->empty() || !program) {
    OcLog::Error("OsClone: no volume to restore onto on " + targetDiskIdentifer_);
    Report(static_cast<int32_t>(kEraseFailed), kStageRestore);
    return false;
  }
  vc::ProcessSpec spec;
  spec.program = *program;
  // The restore erases its target, hence the care in choosing the volume. --noprompt keeps the
  // tool from waiting for an answer, and --puppetstrings makes it print the PINF progress lines
  // that parseRestoreOutput reads.
  spec.args = {"restore", "--no-personalization", "--noprompt", "--source", "/", "--target", "/dev/" + *volume,
               "--erase", "--verbose", "--puppetstrings"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  spec.cancel = &bAbort_;
  spec.onOutput = [this](std::string_view chunk) {
    const std::string text(chunk);
    OcLog::Info(text);
    parseRestoreOutput(text);
  };
  std::ostringstream line;
  line << "asr";
  for (const auto& a : spec.args) line << ' ' << a;
  OcLog::Info(line.str());
  const vc::ProcessResult result = env_.Launcher().run(spec);
  if (bAbort_.load()) return false;
  // A tool that never started is reported with the erase code under the restore stage; one that
  // ran and failed gets kRestoreFailed below.
  if (!result.started) {
    Report(static_cast<int32_t>(kEraseFailed), kStageRestore);
    return false;
  }
  Report(90, kStageRepair);
  if (result.ok()) return true;
  Report(static_cast<int32_t>(kRestoreFailed), kStageRepair);
  return false;
}

void OsClone::parseRestoreOutput(const std::string& chunk) {
  // Looked for anywhere in the chunk and before the PINF test, as the marker need not arrive in a
  // progress line. From then on percentages count towards the second half.
  if (chunk.find("stop replicate") != std::string::npos) nRestoreStep_.store(2);
  if (chunk.rfind("PINF", 0) != 0) return;
  std::istringstream words(chunk);
  std::string first, second;
  if (!(words >> first >> second)) return;
  // A piece that is not a number reads as 0; a percentage stays within 0..100.
  const long percent = std::clamp<long>(std::strtol(second.c_str(), nullptr, 10), 0, 100);
  // Each half spans 40 points, 10 to 50 and then 50 to 90. A reading of 50 gives 0.4 * 50 + 10 =
  // 30 in the first and 70 in the second.
  const double base = nRestoreStep_.load() == 1 ? 10.0 : 50.0;
  Report(static_cast<int32_t>(0.4 * static_cast<double>(percent) + base), kStageRestore);
}

// A pause that a stop ends at once; false when stopped.
bool OsClone::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(lifeLock_);
  // The wait releases lifeLock_, so a stop can take it and then notify. The predicate covers both
  // a stop made before the wait and a spurious wake-up.
  wake_.wait_for(lock, duration, [this] { return bAbort_.load(); });
  return !bAbort_.load();
}

int OsClone::RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* output) const {
  const auto program = SimulatedTool::path(tool);
  if (!program) return -1;  // never a host program of that name
  vc::ProcessSpec spec;
  spec.program = *program;
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  spec.timeout = std::chrono::seconds(60);
  const vc::ProcessResult result = env_.Runner().run(spec);
  if (output) *output = result.out;
  // Gives the tool's own exit status if it ended by itself, and -1 if it did not start, timed out
  // or was killed by a signal.
  return result.ok() ? 0 : result.started && !result.timedOut && result.termSignal == 0 ? result.exitStatus : -1;
}

std::string OsClone::SystemPath(const std::string& path) const {
  const std::string root = env_.systemRoot.empty() ? vc::Paths::macsimRoot() : env_.systemRoot;
  // Joined without a separator, so `path` must begin with a slash.
  return root + path;
}

void OsClone::Report(int32_t value, uint32_t code) {
  // Percentages and the failure codes cast to int32_t share this one value; `code` carries the
  // stage.
  if (pTaskProgress_ && !silenced_.load()) pTaskProgress_->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, code);
}
