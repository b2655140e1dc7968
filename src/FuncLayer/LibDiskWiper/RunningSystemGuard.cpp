/*
 * Decides whether a device window may be wiped by asking the disk tool which disks the running
 * system stands on. ProtectedIn gathers the identifiers from the answer, each together with its
 * whole disk, and IsProtected looks the window up among them. Every doubtful outcome counts as
 * protected.
 */
#include "FuncLayer/LibDiskWiper/RunningSystemGuard.h"

#include <chrono>
#include <regex>

#include "Platform/Plist.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

namespace RunningSystemGuard {
namespace {

// "disk0s2" -> "disk0".
std::string wholeDiskOf(const std::string& identifier) {
  // All slice suffixes are dropped, so "disk3s1s1" also gives "disk3"; a name of another form
  // comes back unchanged.
  static const std::regex pattern("^(disk[0-9]+)(s[0-9]+)*$");
  std::smatch match;
  return std::regex_match(identifier, match, pattern) ? match[1].str() : identifier;
}

void addWithDisk(std::set<std::string>& ids, const std::optional<std::string>& id) {
  if (!id || id->empty()) return;
  ids.insert(*id);
  ids.insert(wholeDiskOf(*id));
}

}  // namespace

std::set<std::string> ProtectedIn(const vc::PlistValue& info) {
  std::set<std::string> ids;
  addWithDisk(ids, info.string("DeviceIdentifier"));
  addWithDisk(ids, info.string("ParentWholeDisk"));
  for (const auto& store : info.array("APFSPhysicalStores")) addWithDisk(ids, store.string("APFSPhysicalStore"));
  return ids;
}

bool IsProtected(const vc::DeviceWindow& window) { return IsProtected(window, vc::ProcessRunner::shared()); }

bool IsProtected(const vc::DeviceWindow& window, vc::ProcessRunner& runner) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("diskutil");
  spec.args = {"info", "-plist", "/"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = std::chrono::seconds(60);
  const vc::ProcessResult result = runner.run(spec);
  const auto info = result.ok() ? vc::Plist::parse(result.out) : std::nullopt;
  if (!info) return true;  // without an answer nothing is safe to wipe
  const std::set<std::string> ids = ProtectedIn(*info);
  // An answer that parses but names no disk is as useless as none, so it refuses too.
  if (ids.empty()) return true;
  // The whole disk is compared as well: if the store is disk0s2, the set also holds disk0, and a
  // window on disk0s1 is refused.
  return ids.count(window.identifier) > 0 || ids.count(window.wholeDisk) > 0;
}

}  // namespace RunningSystemGuard
