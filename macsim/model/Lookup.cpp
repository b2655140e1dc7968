/*
 * Turns a tool's argument into a Target that points at the matching records. lookup tries the text
 * as an identifier first and then, for absolute paths outside /dev/, as a mount point; both ways
 * end in lookupWhole or lookupSlice, which fill the Target. Its pointers lead into the machine's
 * own vectors, so they hold only until those vectors grow or lose elements.
 */
#include "model/Lookup.h"

#include <cctype>

namespace macsim {

// Null for containers and APFS volumes, and for a disk or partition whose file system is not
// recorded.
FsVolume* Target::fsVolume() const {
  if (kind == Kind::Partition && partition && partition->volume) return &*partition->volume;
  if (kind == Kind::Disk && disk && disk->volume) return &*disk->volume;
  return nullptr;
}

std::string Target::wholeId() const {
  if (disk) return disk->id;
  if (container) return container->id;
  return {};
}

// Decimal digits without a leading zero ("0" itself is a number).
static bool readNumber(std::string_view text, size_t& pos, int& out) {
  size_t start = pos;
  long value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos] - '0');
    // Checked after each digit, so a long run of digits is refused before `value` can overflow;
    // 1000000 itself still passes.
    if (value > 1000000) return false;
    ++pos;
  }
  out = static_cast<int>(value);
  // Refuses an empty number and "04", but takes "0".
  return pos > start && !(text[start] == '0' && pos - start > 1);
}

std::optional<DiskNumber> parseIdentifier(std::string_view text) {
  // Exactly the forms the disk tool takes: lower case, no padding.
  if (text.rfind("/dev/rdisk", 0) == 0) text.remove_prefix(6);
  else if (text.rfind("/dev/disk", 0) == 0) text.remove_prefix(5);
  // By now "/dev/rdisk4s2" and "/dev/disk4s2" have both become "disk4s2".
  if (text.rfind("disk", 0) != 0) return std::nullopt;
  size_t pos = 4;
  DiskNumber n;
  if (!readNumber(text, pos, n.disk)) return std::nullopt;
  if (pos < text.size()) {
    if (text[pos] != 's') return std::nullopt;
    ++pos;
    // Slices count from 1, so "disk4s0" is refused, as is "disk4s" with no number.
    if (!readNumber(text, pos, n.slice) || n.slice == 0) return std::nullopt;
  }
  // Catches what follows a complete slice, as in "disk4s2s1".
  if (pos != text.size()) return std::nullopt;
  return n;
}

std::string identifierText(const DiskNumber& n) {
  std::string id = "disk" + std::to_string(n.disk);
  if (n.slice >= 0) id += "s" + std::to_string(n.slice);
  return id;
}

static Target lookupWhole(Machine& machine, const std::string& id) {
  Target t;
  // The id is set even when nothing matches, so a Target of kind None can still carry the
  // identifier asked for.
  t.id = id;
  if (Disk* d = machine.findDisk(id)) {
    t.kind = Target::Kind::Disk;
    t.disk = d;
  } else if (Container* c = machine.findContainer(id)) {
    t.kind = Target::Kind::Container;
    t.container = c;
  }
  return t;
}

static Target lookupSlice(Machine& machine, const DiskNumber& n) {
  Target whole = lookupWhole(machine, identifierText({n.disk, -1}));
  Target t;
  t.id = identifierText(n);
  if (whole.disk) {
    for (Partition& p : whole.disk->partitions) {
      if (p.index != n.slice) continue;
      t.kind = Target::Kind::Partition;
      t.disk = whole.disk;
      t.partition = &p;
    }
  } else if (whole.container) {
    for (ApfsVolume& v : whole.container->volumes) {
      if (v.id != t.id) continue;
      t.kind = Target::Kind::ApfsVolume;
      t.container = whole.container;
      t.volume = &v;
    }
  }
  return t;
}

Target lookupMountPoint(Machine& machine, const MachineStore& store, const std::string& path) {
  std::string wanted = path;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  // With the root /m, "/Volumes/EFI" becomes "/m/Volumes/EFI", the same text store.absolute makes
  // of a stored "Volumes/EFI". Paths are compared as text; symbolic links are not resolved.
  if (wanted.rfind("/Volumes/", 0) == 0) wanted = store.root() + wanted;
  for (Disk& d : machine.disks) {
    for (Partition& p : d.partitions) {
      // An unmounted volume has an empty mount point, which must not match an empty path.
      if (p.volume && !p.volume->mountPoint.empty() && store.absolute(p.volume->mountPoint) == wanted) {
        return lookupSlice(machine, {std::atoi(d.id.c_str() + 4), p.index});
      }
    }
    if (d.volume && !d.volume->mountPoint.empty() && store.absolute(d.volume->mountPoint) == wanted) {
      return lookupWhole(machine, d.id);
    }
  }
  for (Container& c : machine.containers) {
    for (ApfsVolume& v : c.volumes) {
      if (!v.mountPoint.empty() && store.absolute(v.mountPoint) == wanted) {
        auto n = parseIdentifier(v.id);
        if (n) return lookupSlice(machine, *n);
      }
    }
  }
  return {};
}

Target lookup(Machine& machine, const MachineStore& store, const std::string& arg) {
  if (auto n = parseIdentifier(arg)) {
    return n->slice < 0 ? lookupWhole(machine, identifierText(*n)) : lookupSlice(machine, *n);
  }
  if (!arg.empty() && arg.front() == '/' && arg.rfind("/dev/", 0) != 0) {
    return lookupMountPoint(machine, store, arg);
  }
  return {};
}

}  // namespace macsim
