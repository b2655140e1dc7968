// After the restore: the preboot repair (the running system's Cryptexes onto
// the target's Preboot volume) and the quarantine of the target's
// applications.
#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>
#include <thread>

#include "FuncLayer/LibOsClone/OsClone.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/Plist.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDiskTool[] = "/usr/sbin/diskutil";
constexpr char kCryptexes[] = "/System/Volumes/Preboot/Cryptexes";
constexpr char kQuarantine[] = "com.apple.quarantine";

std::string withoutDev(const std::string& disk) { return disk.rfind("/dev/", 0) == 0 ? disk.substr(5) : disk; }

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool OsClone::isNeedRepairPreboot() const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(SystemPath(kCryptexes), ec));
}

void OsClone::RepairPreboot() {
  std::string cryptexes;
  if (!PrepareForRepairPreboot(&cryptexes)) return;
  OcLog::Info("Start copy....");
  if (copyDirectoryAtPath(SystemPath(kCryptexes), cryptexes)) {
    repairAppQuarantine();
    Report(100, kStageRepair);
  } else if (!aborted()) {
    Report(static_cast<int32_t>(kRepairFailed), kStageRepair);
  }
}

// Finds and mounts the target's Preboot volume; `cryptexes` becomes the
// Cryptexes folder on it, where the volume really is mounted.
bool OsClone::PrepareForRepairPreboot(std::string* cryptexes) {
  OcLog::Info("Start find Preboot on " + targetDiskIdentifer_);
  const auto preboot = findPrebootPath(targetDiskIdentifer_);
  if (!preboot) {
    OcLog::Info("find preboot volume failed.");
    Report(static_cast<int32_t>(kNoPreboot), kStageRepair);
    return false;
  }
  OcLog::Info("diskutil mountDisk " + *preboot);
  const bool mounted = RunTool(kDiskTool, {"mountDisk", *preboot}) == 0;
  const auto volume = std::dynamic_pointer_cast<TwkVolumeEntry>(env_.MakeDiskDevice()->getAnDiskInfo(*preboot));
  const std::string mountPoint = volume ? volume->mountPoint.value_or("") : std::string();
  if (!mounted || mountPoint.empty()) {
    OcLog::Info("OsClone failed: mount " + *preboot + " failed");
    Report(static_cast<int32_t>(kMountPrebootFailed), kStageRepair);
    return false;
  }
  *cryptexes = mountPoint + "/Cryptexes";
  return true;
}

// The roles of every APFS volume ("diskutil apfs list -plist"), by identifier.
std::map<std::string, std::vector<std::string>> OsClone::VolumeRoles() const {
  std::string listing;
  RunTool(kDiskTool, {"apfs", "list", "-plist"}, &listing);
  std::map<std::string, std::vector<std::string>> roles;
  const auto plist = vc::Plist::parse(listing);
  if (!plist) return roles;
  for (const auto& container : plist->array("Containers")) {
    for (const auto& volume : container.array("Volumes")) {
      auto& into = roles[volume.string("DeviceIdentifier").value_or("")];
      for (const auto& role : volume.array("Roles")) into.push_back(role.string().value_or(""));
    }
  }
  return roles;
}

// The Preboot volume by its role, not by a name a user can give any volume.
std::optional<std::string> OsClone::findPrebootPath(const std::string& disk) const {
  const std::string id = withoutDev(disk);
  OcLog::Info("diskIdentifier: " + id);
  const auto roles = VolumeRoles();
  auto isPreboot = [&roles](const std::string& volume) {
    const auto it = roles.find(volume);
    return it != roles.end() && std::find(it->second.begin(), it->second.end(), "Preboot") != it->second.end();
  };
  const auto device = env_.MakeDiskDevice();
  const auto containers = device->getDiskContainerList(id).value_or(TwkDiskDevice::Containers{});
  OcLog::Info("get container count: " + std::to_string(containers.size()) + " on " + id);
  for (const auto& c : containers) {
    const auto volumes = device->getContainerVolumeList(c->diskIdentifier.value_or(""));
    for (const auto& v : volumes.value_or(TwkDiskDevice::Volumes{})) {
      OcLog::Info("find volume: " + v->volumeName.value_or(""));
      if (isPreboot(v->diskIdentifier.value_or(""))) {
        OcLog::Info("find preboot: " + *v->diskIdentifier);
        return v->diskIdentifier;
      }
    }
  }
  return std::nullopt;
}

bool OsClone::copyDirectoryAtPath(const std::string& from, const std::string& to) {
  std::error_code ec, walk;
  // Stepped with an error code: a folder that fails to read mid-way ends the
  // copy, never the program.
  fs::directory_iterator it(from, walk);
  for (; !walk && it != fs::directory_iterator(); it.increment(walk)) {
    const fs::directory_entry& entry = *it;
    if (aborted()) {
      OcLog::Info("Directory copy cancelled.");
      return false;
    }
    const std::string name = entry.path().filename().string();
    const std::string source = from + "/" + name, target = to + "/" + name;
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      fs::create_directories(target, ec);
      if (ec) {
        OcLog::Info("Error creating directory " + target + " ");
        return false;
      }
      if (!copyDirectoryAtPath(source, target)) {
        OcLog::Info("Error copy directory, src: " + source + ", dst:" + target);
        return false;
      }
      continue;
    }
    if (fs::exists(fs::symlink_status(target, ec))) fs::remove(target, ec);
    if (!copyFileFunc(source, target)) {
      OcLog::Info("Error copy file, src: " + source + ", dst:" + target);
      return false;
    }
  }
  if (walk) {
    OcLog::Info("Directory copy failed, dir content failed, path " + from);
    return false;
  }
  return true;
}

bool OsClone::copyFileFunc(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  for (int attempt = 0; attempt < kCopyTries; ++attempt) {
    if (aborted()) return false;
    if (RunTool("cp", {"-af", from, to}) == 0) return true;
    std::this_thread::sleep_for(env_.copyRetryPause);
  }
  return false;
}

std::optional<std::string> OsClone::getTargetOsMountPoint(const std::string& disk) const {
  std::string listing;
  RunTool(kDiskTool, {"apfs", "listVolumeGroups", "-plist"}, &listing);
  std::vector<std::string> systems;
  if (const auto plist = vc::Plist::parse(listing)) {
    for (const auto& container : plist->array("Containers")) {
      for (const auto& group : container.array("VolumeGroups")) {
        for (const auto& volume : group.array("Volumes")) {
          if (volume.string("Role") == "System") systems.push_back(volume.string("DeviceIdentifier").value_or(""));
        }
      }
    }
  }
  const auto device = env_.MakeDiskDevice();
  for (const auto& c : device->getDiskContainerList(withoutDev(disk)).value_or(TwkDiskDevice::Containers{})) {
    for (const auto& v : device->getContainerVolumeList(c->diskIdentifier.value_or("")).value_or(TwkDiskDevice::Volumes{})) {
      for (const std::string& id : systems) {
        if (v->diskIdentifier.value_or("") == id) return v->mountPoint;
      }
    }
  }
  return std::nullopt;
}

// An application keeps its quarantine on the target unless the running
// system's own copy of it carries none: cloning approves nothing.
void OsClone::repairAppQuarantine() {
  const auto mountPoint = getTargetOsMountPoint(targetDiskIdentifer_);
  if (!mountPoint || mountPoint->empty()) return;
  std::error_code walk;
  for (fs::directory_iterator it(*mountPoint + "/Applications", walk); !walk && it != fs::directory_iterator();
       it.increment(walk)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (!endsWith(name, ".app")) continue;
    const std::string own = SystemPath("/Applications/" + name);
    std::error_code missing;
    if (!fs::exists(fs::symlink_status(own, missing)) || RunTool("xattr", {"-p", kQuarantine, own}) == 0) continue;
    const std::string bundle = entry.path().string();
    const int status = RunTool("xattr", {"-r", "-d", kQuarantine, bundle});
    if (status != 0) OcLog::Info("xattr -r -d com.apple.quarantine " + bundle + " ,failed errcode: " + std::to_string(status));
  }
}
