// The EFI system partition of the macOS way. The disk tool makes the
// target's own, empty; the source's volume (boot loaders: a Windows boot
// manager, GRUB, rEFInd) goes into it: by its used clusters when the
// source's partition fits there, else file by file with mtools, through one
// partition window on each side.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "FuncLayer/LibDiskClone/PartitionWindow.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/SystemTools.h"

namespace {

constexpr char kDiskTool[] = "/usr/sbin/diskutil";
constexpr uint32_t kEfiStageSeconds = 20;
// What the disk tool's EFI volume leaves to files: its size less its FATs,
// reserved sectors and a cluster's slack per file, with room to spare.
constexpr uint64_t kEfiFileRoom = CloneLayout::kEfiBytes - (8u << 20);
constexpr auto kFileCopyTimeLimit = std::chrono::minutes(30);

// A private folder for the tools' configuration, removed with the object.
class ConfigFolder {
 public:
  ConfigFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "volcraft-efi-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ConfigFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ConfigFolder(const ConfigFolder&) = delete;
  ConfigFolder& operator=(const ConfigFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::optional<CloneOperation::EfiWay> CloneOperation::planEfi(const std::vector<ocsPartitionInfo>& source) {
  if (source.empty() || !isMacGPT(source.front())) return EfiWay::None;
  const ocsPartitionInfo& efi = source.front();
  if (efi.partitionSize <= CloneLayout::kEfiBytes) return EfiWay::Clusters;
  if (efi.partitionUsedSize > kEfiFileRoom) {
    OcLog::Error("the files of the EFI system partition do not fit in the target's");
    Fail(kOutOfBounds);
    return std::nullopt;
  }
  if (!vc::SystemTools::hostProgram("mcopy") || !vc::SystemTools::hostProgram("mdir") ||
      !PartitionWindow::Mountable()) {
    OcLog::Error("the files of the EFI system partition cannot be copied here (mtools, FUSE)");
    Fail(kPartitionMapError);
    return std::nullopt;
  }
  return EfiWay::Files;
}

bool CloneOperation::copyEfi(EfiWay way, const ocsPartitionInfo& from, const ocsPartitionInfo* efi,
                             const std::string& target) {
  if (way == EfiWay::None) return true;
  if (Stopped()) return false;
  if (!efi) {
    OcLog::Error("the disk tool made no EFI system partition on the target");
    Fail(kPartitionMapError);
    return false;
  }
  const ocsPartitionInfo& to = *efi;
  setStep(TASK_PROGRESSTYPE_ABSOLUTE, static_cast<uint32_t>(progressStart_), static_cast<uint32_t>(progressStart_),
          kStepInitializingTarget, kEfiStageSeconds);
  runCmd(kDiskTool, {"unmountDisk", "force", "/dev/" + target});
  if (way == EfiWay::Files) return copyEfiFiles(from.identifier.value_or(""), to.identifier.value_or(""));
  if (to.partitionSize < from.partitionSize) {
    Fail(kOutOfBounds);
    return false;
  }
  CDiskIO sourceIo("/dev/" + from.identifier.value_or(""), env_.nodes);
  CDiskIO targetIo("/dev/" + target, env_.nodes);
  const auto perSector = static_cast<uint16_t>(std::clamp(targetIo.GetBlockSize(), 0, 0xFFFF));
  return clonePartitionByIO(sourceIo, 0, targetIo, to.partitionOffset, from.partitionSize, perSector);
}

// mtools copies from one FAT volume into the other directly, attributes and
// times kept; each volume is a window that ends with its partition.
bool CloneOperation::copyEfiFiles(const std::string& from, const std::string& to) {
  PartitionWindow source, target;
  ConfigFolder folder;
  std::string why;
  if (!source.open("/dev/" + from, env_.nodes, false, &why) || !target.open("/dev/" + to, env_.nodes, true, &why) ||
      folder.path().empty()) {
    OcLog::Error("the EFI system partitions cannot be opened: " + why);
    Fail(kWriteError);
    return false;
  }
  // The windows' paths go into mtools' configuration as quoted words.
  const bool plain = (source.file() + target.file()).find_first_of("\"\n\\") == std::string::npos;
  if (!plain) {
    OcLog::Error("the temporary folder's path cannot be named to mtools");
    Fail(kWriteError);
    return false;
  }
  const std::string config = folder.path() + "/mtoolsrc";
  std::ofstream(config) << "drive s: file=\"" << source.file() << "\"\ndrive t: file=\"" << target.file() << "\"\n";
  auto run = [&](const char* tool, std::vector<std::string> args) {
    vc::ProcessSpec spec;
    spec.program = vc::SystemTools::hostProgram(tool).value_or(std::string("/nonexistent/") + tool);
    spec.args = std::move(args);
    spec.extraEnv = {"MTOOLSRC=" + config, "MTOOLS_SKIP_CHECK=1", "LC_ALL=C"};
    spec.mergeStderr = true;
    spec.timeout = kFileCopyTimeLimit;
    spec.cancel = &isStop_;
    const vc::ProcessResult result = env_.Runner().run(spec);
    OcLog::Info(std::string(tool) + ": " + result.out);
    return result;
  };
  const vc::ProcessResult listed = run("mdir", {"-a", "-b", "s:/"});
  // An empty volume: nothing to copy (mcopy would say "not found").
  const bool empty = listed.ok() && listed.out.find_first_not_of(" \n") == std::string::npos;
  const bool copied = listed.ok() && (empty || run("mcopy", {"-s", "-p", "-m", "-Q", "s:/*", "t:/"}).ok());
  target.close();
  if (copied) return true;
  if (Stopped()) return false;
  OcLog::Error("the files of the EFI system partition could not be copied");
  Fail(kWriteError);
  return false;
}
