// Copies with the restore tool: a whole partition, or an APFS container
// volume by volume, and the reader of the tool's "PINF" progress lines.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/Log/OcLog.h"

namespace {

// Builds and runs the restore tool's commands, judges each run by its output text, and turns
// progress lines into overall progress. Both copy methods share the argument builder and the
// verdict in restored(), which sets an error code only for an MBR source.
constexpr char kRestoreTool[] = "/usr/sbin/asr";

std::vector<std::string> restoreArgs(const std::string& source, const std::string& target) {
  return {"--noprompt", "--source", "/dev/" + source, "--target", "/dev/" + target};
}

std::vector<std::string> volumeUuids(const std::string& subUUIDs) {
  std::vector<std::string> uuids;
  std::string piece;
  std::istringstream in(subUUIDs);
  while (std::getline(in, piece, ';')) {
    // Empty pieces are dropped: "A;;B;" gives A and B.
    if (!piece.empty()) uuids.push_back(piece);
  }
  return uuids;
}

}  // namespace

bool CloneOperation::restored(const CommandResult& run, const std::string& partitionMap) {
  if (run.output) OcLog::Info(*run.output);
  if (run.says("successfully")) return true;
  // On an MBR source the restore is the only way; elsewhere the raw pass takes over.
  if (CloneLayout::isMbr(partitionMap)) Fail(kAsrCopyError);
  return false;
}

bool CloneOperation::clonePartitionByTool(const std::string& source, const std::string& target,
                                          const std::string& partitionMap) {
  auto args = restoreArgs(source, target);
  args.push_back("--erase");
  const bool ok = restored(runCmd(kRestoreTool, args), partitionMap);
  // The pause follows a failed run too.
  Wait(std::chrono::seconds(1));
  OcLog::Info("end partition clone by tool");
  return ok;
}

bool CloneOperation::clonePartitionByTool2(const std::string& source, const std::string& subUUIDs,
                                           const std::string& target, const std::string& partitionMap) {
  bool first = true;
  for (const std::string& uuid : volumeUuids(subUUIDs)) {
    auto args = restoreArgs(source, target);
    // Only the first volume's run erases the target; erasing again would wipe the volumes already
    // restored.
    if (first) args.push_back("--erase");
    args.insert(args.end(), {"--sourcevolumeUUID", uuid});
    first = false;
    // The first failure ends the loop; volumes restored before it stay on the target.
    if (!restored(runCmd(kRestoreTool, args), partitionMap)) return false;
  }
  return true;
}

void CloneOperation::parseRestoreOutput(const std::string& chunk) {
  // Matches only at the very start of the chunk; a "PINF" further in is ignored.
  if (chunk.rfind("PINF", 0) != 0) return;
  std::istringstream words(chunk);
  std::string first, second;
  if (!(words >> first >> second)) return;
  // A percentage; anything else reads as 0.
  const long parsed = std::strtol(second.c_str(), nullptr, 10);
  // strtol stops at the first non-digit, so "45%" reads as 45; the clamp keeps odd values within 0
  // to 100.
  const int32_t percent = static_cast<int32_t>(std::clamp<long>(parsed, 0, 100));
  std::ostringstream thread;
  thread << std::this_thread::get_id();
  OcLog::Info(std::to_string(percent));
  OcLog::Info("cmd Current Thread ID: " + thread.str());
  // Integer division: with a share of 30, 50 percent moves 15 points, while 3 percent gives 90 /
  // 100 = 0 and sends nothing.
  const int32_t moved = progressSubPrpo_ * percent / 100;
  if (moved >= 1) sendProgress(4, progressStart_ + moved);
  if (percent == 100) {
    progressStart_ += progressSubPrpo_;
    // restoreOne clears this flag before it starts a restore.
    asyncEndFlag_.store(true);
  }
}
