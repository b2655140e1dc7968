#include "model/Mounter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr size_t kNameMax = 255;  // bytes of one path component

// At most `bytes` bytes of `text`, never cutting a UTF-8 character in two.
std::string fitBytes(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

std::string folderName(const std::string& name) {
  std::string out = name.empty() ? "Untitled" : name;
  for (char& c : out) {
    if (c == '/') c = ':';  // a name may hold "/", a path component may not
  }
  if (out == "." || out == "..") out = "Untitled";
  return out;
}

// "Volumes/NAME", then "Volumes/NAME 1", …: a name of 255 bytes (or one that
// only fits with its number) is shortened so the folder can exist.
std::string candidate(const std::string& folder, int number) {
  std::string suffix = number ? " " + std::to_string(number) : "";
  return "Volumes/" + fitBytes(folder, kNameMax - suffix.size()) + suffix;
}

// A folder itself, never a link to one: a mount folder left from before is
// reused, and tools that may run as root write into it.
bool isFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The first free mount point whose folder exists now; "" when none can be made.
std::string makeMountPoint(const MachineStore& store, const std::set<std::string>& used, const std::string& name) {
  std::string folder = folderName(name);
  for (int n = 0; n < 10000; ++n) {
    std::string point = candidate(folder, n);
    std::string path = store.absolute(point);
    if (used.count(point) || (exists(path) && !isFolder(path))) continue;
    // A folder left from an earlier mount (holding files a test placed) is used again.
    if (::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isFolder(path))) return point;
    return "";
  }
  return "";
}

}  // namespace

std::string mount(const Machine& machine, const MachineStore& store, const std::string& name) {
  ::mkdir(store.volumesFolder().c_str(), 0755);
  if (!isFolder(store.volumesFolder())) return "";
  return makeMountPoint(store, mountPointsInUse(machine), name);
}

void unmount(const MachineStore& store, std::string& mountPoint) {
  if (mountPoint.rfind("Volumes/", 0) == 0) ::rmdir(store.absolute(mountPoint).c_str());
  mountPoint.clear();
}

std::string rename(const Machine& machine, const MachineStore& store, const std::string& mountPoint,
                   const std::string& newName) {
  if (mountPoint.rfind("Volumes/", 0) != 0) return mountPoint;
  auto used = mountPointsInUse(machine);
  used.erase(mountPoint);
  std::string folder = folderName(newName);
  for (int n = 0; n < 10000; ++n) {
    std::string point = candidate(folder, n);
    if (point == mountPoint) return point;
    std::string path = store.absolute(point);
    if (used.count(point) || (exists(path) && !isFolder(path))) continue;
    if (std::rename(store.absolute(mountPoint).c_str(), path.c_str()) == 0) return point;
    if (isFolder(path)) {
      // A folder with files of its own stays; the old one goes when empty.
      ::rmdir(store.absolute(mountPoint).c_str());
      return point;
    }
    break;
  }
  // The folder could not move: the volume is mounted afresh, or not at all.
  std::string old = mountPoint;
  unmount(store, old);
  return makeMountPoint(store, used, newName);
}

}  // namespace macsim::Mounter
