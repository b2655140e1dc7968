/*
 * Answers whether a path may be read or written by resolving it and comparing it with folders
 * resolved the same way. writable() first asks readable(), then goes through the mounted volumes,
 * where the first one holding the path settles the answer.
 */
#include "tools/FilePlaces.h"

#include <filesystem>

#include "model/Lookup.h"
#include "model/RunningSystem.h"
#include "tools/MountedVolumes.h"

namespace macsim::FilePlaces {
namespace {

// The added slash stops "/a/bc" from counting as inside "/a/b". An empty folder holds nothing, so
// a folder that could not be resolved matches no path.
bool within(const std::string& path, const std::string& folder) {
  return !folder.empty() && (path == folder || path.rfind(folder + "/", 0) == 0);
}

}  // namespace

// weakly_canonical accepts a path whose last parts do not exist yet, which a copy's target needs.
// Relative paths give an empty result.
std::string resolved(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::string() : canonical.string();
}

bool readable(const MachineStore& store, const std::string& path, std::string* why) {
  const std::string at = resolved(path), root = resolved(store.root());
  if (within(at, root)) return true;
  if (why) *why = path + ": not a file of this machine";
  return false;
}

bool writable(Machine& machine, const MachineStore& store, const std::string& path, std::string* why) {
  const std::string at = resolved(path);
  if (!readable(store, path, why)) return false;
  for (const MountedVolume& v : mountedVolumes(machine, store)) {
    // The running system's "/" is no folder of the machine.
    if (v.mountPoint == "/" || !within(at, resolved(v.mountPoint))) continue;
    Target t = lookup(machine, store, v.id);
    if (store.relative(v.mountPoint).rfind("System/Volumes/", 0) == 0 || RunningSystem::includes(machine, t)) {
      if (why) *why = path + ": the volume is in use by the running system";
      return false;
    }
    return true;
  }
  if (why) *why = path + ": not on a mounted volume of this machine";
  return false;
}

}  // namespace macsim::FilePlaces
