/*
 * Builds diskutil command lines for volume operations and reports whether the tool succeeded.
 * Plain operations go through runChecked, while those that need a password, a container or several
 * commands check their input themselves. The encrypted erase takes the longest path: it notes the
 * containers, erases, finds the volume that the erase made and encrypts that one. Nothing is
 * rolled back, so steps already done stay done when a later one fails.
 */
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"

#include <thread>

#include "FuncLayer/LibDevOp/TwkArgCheck.h"
#include "FuncLayer/LibDevOp/TwkErasedVolumeFinder.h"
#include "FuncLayer/Public/SimulatedTool.h"
#include "FuncLayer/Public/TwkShellQuote.h"
#include "FuncLayer/Public/TwkShellRun.h"
#include "Platform/SystemLog.h"

namespace {

const char* apfsFormat(bool caseSensitive) { return caseSensitive ? "apfsx" : "apfs"; }

// "erase NAME failed!" and its kin; the name is the only value they carry.
void logErase(const std::optional<std::string>& name, const std::string& outcome) {
  vc::SystemLog::write("erase " + name.value_or("(null)") + " " + outcome);
}

}  // namespace

TwkVolumeOp::TwkVolumeOp(TwkVolumeDirectory::Factory directories, std::chrono::milliseconds settlePause)
    : directories_(std::move(directories)), settlePause_(settlePause) {}

// The identifier stands unquoted in the command line, so this check decides whether the line may
// run at all. Callers have built the line by then, but a refused identifier means that it is
// dropped.
bool TwkVolumeOp::runChecked(const std::string& identifier, const std::string& commandLine) {
  if (!checkIdentiferValid(identifier)) return false;
  return TwkShellRun::ExecuteCommand(commandLine);
}

bool TwkVolumeOp::mount(const std::string& identifier) { return runChecked(identifier, "diskutil mount " + identifier); }

bool TwkVolumeOp::unmount(const std::string& identifier) {
  return runChecked(identifier, "diskutil unmount " + identifier);
}

bool TwkVolumeOp::eject(const std::string& identifier) { return runChecked(identifier, "diskutil eject " + identifier); }

bool TwkVolumeOp::rename(const std::string& identifier, const std::optional<std::string>& name) {
  if (!name) return false;
  return runChecked(identifier, "diskutil rename " + identifier + " " + TwkShellQuote::quoted(*name));
}

bool TwkVolumeOp::erase(const std::string& identifier, const std::string& format, const std::string& name) {
  return runChecked(identifier, "diskutil eraseVolume " + TwkShellQuote::word(format) + " " +
                                    TwkShellQuote::quoted(name) + " " + identifier);
}

bool TwkVolumeOp::erase(const std::string& identifier, const std::string& name) {
  return runChecked(identifier, "diskutil APFS eraseVolume " + identifier + " -name " + TwkShellQuote::quoted(name));
}

bool TwkVolumeOp::addVolume(const std::string& identifier, const std::string& format, const std::string& name) {
  const auto container = getContainerIdetifier(identifier);
  // The format also goes into the line unquoted and must therefore pass its own check first. An
  // identifier that yields no container fails here, before the tool is run.
  if (!checkVolumeFsValid(format) || !container) return false;
  return TwkShellRun::ExecuteCommand("diskutil apfs addVolume " + *container + " " + format + " " +
                                     TwkShellQuote::word(name));
}

bool TwkVolumeOp::deleteVolume(const std::string& identifier) {
  return runChecked(identifier, "diskutil apfs deleteVolume " + identifier);
}

bool TwkVolumeOp::mount(const std::string& identifier, const std::string& password) {
  if (!checkIdentiferValid(identifier)) return false;
  const auto diskutil = SimulatedTool::path("/usr/sbin/diskutil");
  // The arguments go as a list and the password as input, so neither is part of a shell line.
  // Without a path to the tool the result is -1, which counts as a failed unlock: the wait and the
  // mount still follow, but the method answers false.
  const int32_t unlocked =
      diskutil ? TwkShellRun::executeCommandWithInput(*diskutil, {"apfs", "unlockVolume", identifier, "-stdinpassphrase"},
                                                      password)
               : -1;
  std::this_thread::sleep_for(settlePause_);
  const bool mounted = TwkShellRun::ExecuteCommand("diskutil mount " + identifier);
  return unlocked == 0 && mounted;
}

bool TwkVolumeOp::unmount_encrypted(const std::string& identifier) {
  if (!checkIdentiferValid(identifier)) return false;
  const bool locked = TwkShellRun::ExecuteCommand("diskutil apfs lockVolume " + identifier);
  std::this_thread::sleep_for(settlePause_);
  // Tried even when the lock failed; a failure here does not change the answer.
  TwkShellRun::ExecuteCommand("diskutil unmount " + identifier);
  return locked;
}

bool TwkVolumeOp::erase(const std::string& identifier, const std::optional<std::string>& name,
                        const std::optional<std::string>& password, const std::optional<std::string>& hint,
                        bool caseSensitive, const std::string& phyIdentifier) {
  if (!checkIdentiferValid(identifier) || !name || !password || !hint) {
    logErase(name, "parameter is invalid!");
    return false;
  }
  // The listing is needed afterwards to find the new volume; without it the
  // volume would be erased and then left unencrypted.
  TwkErasedVolumeFinder finder(directories_, identifier, phyIdentifier);
  // The order matters: the finder must see the containers before the erase changes them, and the
  // || skips the erase when they cannot be noted. The call with three strings picks the overload
  // that runs "diskutil eraseVolume", with "apfs" or "apfsx" as the format.
  if (!finder.noteContainersBefore() || !erase(identifier, apfsFormat(caseSensitive), *name)) {
    logErase(name, "failed!");
    return false;
  }
  const auto target = finder.find(*name);
  // From here on the old contents are gone. A false now means an erased volume that was not found,
  // was not encrypted or has no hint.
  if (!target || !encryptErased(*target, *password, *hint)) {
    vc::SystemLog::write("erase encryptVolume " + *name + " failed!");
    return false;
  }
  logErase(name, "success!");
  return true;
}

bool TwkVolumeOp::encryptErased(const std::string& target, const std::string& password, const std::string& hint) {
  // The hint belongs to the password of the "disk" user, so it is set only once encryption has
  // succeeded. If just the hint fails, the answer is false although the encrypt command went
  // through.
  return TwkShellRun::ExecuteCommand("diskutil apfs encryptVolume " + target + " -user disk -stdinpassphrase",
                                     password) &&
         TwkShellRun::ExecuteCommand("diskutil apfs setPassphraseHint " + target + " -user disk -hint " +
                                     TwkShellQuote::word(hint));
}

bool TwkVolumeOp::eraseWidthContainer(const std::string& identifier, const std::string& container,
                                      const std::string& name, const std::string& password, const std::string& hint,
                                      bool caseSensitive) {
  // Both identifiers are checked before the delete, because a bad container noticed later would
  // already have cost the volume. The add runs only after a successful delete.
  if (!checkIdentiferValid(identifier) || !checkIdentiferValid(container) || !deleteVolume(identifier)) return false;
  return TwkShellRun::ExecuteCommand("diskutil apfs addVolume " + container + " " + apfsFormat(caseSensitive) + " " +
                                         TwkShellQuote::word(name) + " -stdinpassphrase -passphraseHint " +
                                         TwkShellQuote::quoted(hint),
                                     password);
}

std::vector<std::shared_ptr<TwkVolumeEntry>> TwkVolumeOp::getAllVoluemsByPhyDiskIdentifer(
    const std::string& phyIdentifier) {
  std::vector<std::shared_ptr<TwkVolumeEntry>> all;
  auto directory = directories_ ? directories_() : nullptr;
  // An empty factory and one that returns nullptr both give an empty list, the same answer as for
  // a disk without volumes.
  if (!directory) return all;
  // One directory serves all the queries below, so with the default factory they draw on the same
  // enumerator.
  for (const auto& container : directory->getDiskContainerList(phyIdentifier)) {
    // A container without an identifier cannot be asked for its volumes, so it is passed over and
    // the rest are still listed.
    if (!container || !container->diskIdentifier) continue;
    auto volumes = directory->getContainerVolumeList(*container->diskIdentifier);
    all.insert(all.end(), volumes.begin(), volumes.end());
  }
  auto own = directory->getDiskVolumeList(phyIdentifier);
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

void TwkVolumeOp::registerOpCallBack(OpCallBack callBack) { _opCallBack = std::move(callBack); }
