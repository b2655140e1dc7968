#include "FuncLayer/LibDiskClone/CloneOperation.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/FatTreeCopy.h"
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/Public/Utf8Text.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/SystemTools.h"

namespace {

constexpr int32_t kWindowStart = 6;
constexpr int32_t kWindowProportion = 95;
constexpr int32_t kWindowEnd = 100;
constexpr int32_t kWindowHistory = 5;

uint64_t nowMs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::string threadId() {
  std::ostringstream out;
  out << std::this_thread::get_id();
  return out.str();
}

}  // namespace

bool CloneOperation::CommandResult::says(const char* words) const {
  return exitStatus == 0 && output && contains(*output, words);
}

CloneOperation::CloneOperation(CloneEnvironment env) : env_(std::move(env)), ntfsGrower_(env_.MakeNtfsGrower()) {}

CloneOperation::~CloneOperation() = default;

void CloneOperation::setIsStop(bool stop) {
  isStop_.store(stop);
  std::lock_guard lock(sectorCopyLock_);
  if (sectorCopy_) sectorCopy_->SetStopFlag(stop);
}

bool CloneOperation::setStep(uint32_t type, uint32_t start, uint32_t end, uint32_t code, uint32_t seconds) {
  OcLog::Info("set step, type: " + std::to_string(type) + ", start: " + std::to_string(start) + ", end: " +
              std::to_string(end) + ", code: " + std::to_string(code) + ", time: " + std::to_string(seconds));
  if (taskProgress_) taskProgress_->SetStage(static_cast<TASK_PROGRESSTYPE>(type), start, end, code, seconds);
  return true;
}

bool CloneOperation::sendProgress(int32_t kind, int32_t value) {
  if (!taskProgress_) return true;
  if (kind == 3) {
    taskProgress_->SetStageValue(value, 0);
  } else {
    taskProgress_->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, 0);
  }
  return true;
}

CloneOperation::CommandResult CloneOperation::runCmd(const std::string& launchPath,
                                                     const std::vector<std::string>& args) {
  CommandResult result;
  // Only the simulated system's own tools: never a host program of that name.
  const auto program = SimulatedTool::path(launchPath);
  if (!program) {
    OcLog::Error("no such system tool: " + launchPath);
    return result;
  }
  vc::ProcessSpec spec;
  spec.program = *program;
  spec.args = args;
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.mergeStderr = true;
  const vc::ProcessResult run = env_.Runner().run(spec);
  if (run.started && run.termSignal == 0) result.exitStatus = run.exitStatus;
  result.output = Utf8Text::decode(run.out);
  return result;
}

bool CloneOperation::doClone(const std::string& source, uint64_t sourceSize, const std::string& partitionMap,
                             const std::vector<ocsPartitionInfo>& partitions, const std::string& target,
                             uint64_t targetSize, uint64_t ioVelocity) {
  (void)sourceSize;
  OcLog::Info("main Current Thread ID: " + threadId());
  progressStart_ = kWindowStart;
  progressProportion_ = kWindowProportion;
  progressEnd_ = kWindowEnd;
  progressHistoryValue_ = kWindowHistory;
  lastTime_ = nowMs();
  const std::vector<ocsPartitionInfo> ordered = CloneLayout::ordered(partitions);
  bool ok = false;
  if (contains(partitionMap, "GUID_partition_scheme")) {
    // A list without partitions has no EFI partition to recognise.
    ok = !ordered.empty() && isMacGPT(ordered.front())
             ? macClone(source, partitionMap, ordered, target, targetSize, ioVelocity)
             : winClone(source, partitionMap, target);
  } else if (contains(partitionMap, "FDisk_partition_scheme")) {
    ok = isMacMBR(ordered) ? macClone(source, partitionMap, ordered, target, targetSize, ioVelocity)
                           : winClone(source, partitionMap, target);
  } else if (contains(partitionMap, "Apple_partition_scheme")) {
    ok = macClone(source, partitionMap, ordered, target, targetSize, ioVelocity);
  } else {
    ok = winClone(source, "UNKNOWN", target);
  }
  if (ok) sendProgress(4, 100);
  return ok;
}

bool CloneOperation::isMacGPT(const ocsPartitionInfo& partition) {
  return partition.partitionType.value_or("") == "MS-DOS (FAT32)" && partition.partitionName.value_or("") == "EFI";
}

// Never: the disk tool would lay an MBR map out anew - partitions packed from
// its own start, an extended container taken for a data partition, logical
// partitions made primaries, slots renumbered - while the raw way keeps every
// partition, the extended container and its boot records where they are.
bool CloneOperation::isMacMBR(const std::vector<ocsPartitionInfo>&) { return false; }

bool CloneOperation::isKnownPart(const std::string&, const std::string& type) {
  return type != "containerLocker" && type != "BitLocker" && type != "UnKnown";
}

// The raw way is the sector copy engine on the two whole disks: partitions
// and the space before each, NTFS and FAT by used clusters, the target's GPT
// written for its own size; a map it cannot read is copied block for block.
bool CloneOperation::winClone(const std::string& source, const std::string& partitionMap,
                              const std::string& target) {
  CCopyDiskPendingOperation copy(taskProgress_, env_.nodes);
  {
    std::lock_guard lock(sectorCopyLock_);
    sectorCopy_ = &copy;
    copy.SetStopFlag(isStop_.load());
    copy.SetFailureReason(failureReason_);
  }
  // The engine takes device paths; the entry hands identifiers.
  const bool ok = copy.ExecuteTask("/dev/" + source, "/dev/" + target, contains(partitionMap, "UNKNOWN"));
  std::lock_guard lock(sectorCopyLock_);
  sectorCopy_ = nullptr;
  return ok;
}

// The raw pass divides positions by one sector size for both devices.
bool CloneOperation::blockSizesMatch(const std::string& source, const std::string& target) {
  CDiskIO from("/dev/" + source, env_.nodes);
  CDiskIO to("/dev/" + target, env_.nodes);
  const int size = from.IsOpen() && to.IsOpen() ? from.GetBlockSize() : 0;
  if (size > 0 && size == to.GetBlockSize()) return true;
  OcLog::Error("the block sizes of " + source + " and " + target + " differ");
  Fail(kSectorSizeInconsistent);
  return false;
}

bool CloneOperation::Stopped() {
  if (!isStop_.load()) return false;
  Fail(kInterrupted);
  return true;
}

void CloneOperation::Fail(uint32_t code) { sendProgress(4, static_cast<int32_t>(code)); }

void CloneOperation::Wait(std::chrono::milliseconds duration) const { env_.Sleep(duration); }
