#include "model/Mounter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

namespace macsim::Mounter {
namespace {

std::set<std::string> mountPointsInUse(const Machine& machine) {
  std::set<std::string> used;
  auto note = [&](const std::optional<FsVolume>& v) {
    if (v && !v->mountPoint.empty()) used.insert(v->mountPoint);
  };
  for (const Disk& d : machine.disks) {
    note(d.volume);
    for (const Partition& p : d.partitions) note(p.volume);
  }
  for (const Container& c : machine.containers) {
    for (const ApfsVolume& v : c.volumes) {
      if (!v.mountPoint.empty()) used.insert(v.mountPoint);
    }
  }
  return used;
}

std::string folderName(const std::string& name) {
  std::string out = name.empty() ? "Untitled" : name;
  for (char& c : out) {
    if (c == '/') c = ':';  // a name may hold "/", a path component may not
  }
  if (out == "." || out == "..") out = "Untitled";
  return out;
}

std::string freeMountPoint(const Machine& machine, const std::string& name, const std::string& except) {
  auto used = mountPointsInUse(machine);
  used.erase(except);
  std::string base = "Volumes/" + folderName(name);
  std::string candidate = base;
  for (int n = 1; used.count(candidate); ++n) candidate = base + " " + std::to_string(n);
  return candidate;
}

}  // namespace

std::string mount(const Machine& machine, const MachineStore& store, const std::string& name) {
  std::string point = freeMountPoint(machine, name, "");
  ::mkdir(store.volumesFolder().c_str(), 0755);
  ::mkdir(store.absolute(point).c_str(), 0755);
  return point;
}

void unmount(const MachineStore& store, std::string& mountPoint) {
  if (mountPoint.rfind("Volumes/", 0) == 0) ::rmdir(store.absolute(mountPoint).c_str());
  mountPoint.clear();
}

std::string rename(const Machine& machine, const MachineStore& store, const std::string& mountPoint,
                   const std::string& newName) {
  if (mountPoint.rfind("Volumes/", 0) != 0) return mountPoint;
  std::string point = freeMountPoint(machine, newName, mountPoint);
  if (point == mountPoint) return point;
  if (std::rename(store.absolute(mountPoint).c_str(), store.absolute(point).c_str()) != 0) {
    ::mkdir(store.absolute(point).c_str(), 0755);
  }
  return point;
}

}  // namespace macsim::Mounter
