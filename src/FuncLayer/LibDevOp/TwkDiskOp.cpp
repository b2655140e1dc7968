#include "FuncLayer/LibDevOp/TwkDiskOp.h"

#include <strings.h>

#include "FuncLayer/LibDevOp/TwkArgCheck.h"
#include "FuncLayer/LibDevOp/TwkErasedVolumeFinder.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/SystemLog.h"

namespace {

bool runChecked(const std::string& identifier, const std::string& commandLine) {
  return checkIdentiferValid(identifier) && TwkShellRun::ExecuteCommand(commandLine);
}

std::string fileSystemWord(const std::string& fileSystem) {
  return ::strcasecmp(fileSystem.c_str(), "FAT32") == 0 ? "FAT32" : fileSystem;
}

// " MAP" when a map is given, else nothing.
std::string mapWord(const std::optional<std::string>& partitionMap) { return partitionMap ? " " + *partitionMap : ""; }

void logErase(const std::string& name, const std::string& outcome) {
  vc::SystemLog::write("erase " + name + " " + outcome);
}

}  // namespace

TwkDiskOp::TwkDiskOp(TwkVolumeDirectory::Factory directories) : directories_(std::move(directories)) {}

bool TwkDiskOp::queryIsOnline(const std::string& identifier) {
  if (!checkIdentiferValid(identifier)) return false;
  const auto info = TwkShellRun::DoCommand("diskutil info -plist " + identifier);
  if (!info || !info->boolean("Error")) return true;
  vc::SystemLog::write("Error: " + info->string("ErrorMessage").value_or("(null)"));
  return false;
}

bool TwkDiskOp::mount(const std::string& identifier) { return runChecked(identifier, "diskutil mountDisk " + identifier); }

bool TwkDiskOp::unmount(const std::string& identifier) {
  return runChecked(identifier, "diskutil unmountDisk force " + identifier);
}

bool TwkDiskOp::eject(const std::string& identifier) { return runChecked(identifier, "diskutil eject " + identifier); }

bool TwkDiskOp::erase(const std::string& identifier, const std::string& fileSystem, const std::string& name,
                      const std::optional<std::string>& partitionMap) {
  if (!checkFileSystemValid(fileSystem) || !checkPartionMapValid(partitionMap)) return false;
  return runChecked(identifier, "diskutil eraseDisk " + fileSystemWord(fileSystem) + " " + TwkShellQuote::word(name) +
                                    mapWord(partitionMap) + " /dev/" + identifier);
}

bool TwkDiskOp::erase(const std::string& identifier, const std::string& name, const std::string& password,
                      const std::string& hint, bool caseSensitive) {
  if (!checkIdentiferValid(identifier)) return false;
  const std::string format = caseSensitive ? "apfsx" : "apfs";
  // The erase puts a new container on the disk; the volume to encrypt is
  // the one named `name` in it, never the whole disk. Without the listing
  // it could not be found afterwards, so nothing is erased.
  TwkErasedVolumeFinder finder(directories_, identifier, identifier);
  if (!finder.noteContainersBefore() ||
      !TwkShellRun::ExecuteCommand("diskutil eraseDisk " + format + " " + TwkShellQuote::word(name) + " /dev/" +
                                   identifier)) {
    logErase(name, "failed!");
    return false;
  }
  const auto target = finder.find(name);
  if (!target ||
      !TwkShellRun::ExecuteCommand("diskutil apfs encryptVolume " + *target + " -user disk -stdinpassphrase",
                                   password) ||
      !TwkShellRun::ExecuteCommand("diskutil apfs setPassphraseHint " + *target + " -user disk -hint " +
                                   TwkShellQuote::word(hint))) {
    vc::SystemLog::write("erase encryptVolume " + name + " failed!");
    return false;
  }
  logErase(name, "success!");
  return true;
}

bool TwkDiskOp::partitionDisk(const std::string& identifier, const std::optional<std::string>& partitionMap,
                              const std::vector<DiskPartionParams>& partitions) {
  if (!checkPartionMapValid(partitionMap) || partitions.empty()) return false;
  std::string commandLine =
      "diskutil partitionDisk " + identifier + " " + std::to_string(partitions.size()) + mapWord(partitionMap);
  for (const DiskPartionParams& p : partitions) {
    commandLine += " " + TwkShellQuote::word(p._fileSystemName) + " " + TwkShellQuote::word(p._partionName) + " " +
                   TwkShellQuote::word(p._partionSize);
  }
  return runChecked(identifier, commandLine);
}

bool TwkDiskOp::addPartition(const std::string&, const std::string&, const std::string&, int64_t) { return true; }

void TwkDiskOp::registerOpCallBack(OpCallBack callBack) { _opCallBack = std::move(callBack); }
