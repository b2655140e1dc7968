// Lookup: what an identifier argument of a tool names on the machine.
//
// Accepted forms: "disk4", "disk4s2", "/dev/disk4s2", "/dev/rdisk4s2" (lower
// case, numbers without leading zeros, as the disk tool takes them), and the mount point of a mounted volume ("/", "/Volumes/X"
// for the machine's Volumes folder, or the folder's real path).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/Machine.h"
#include "model/MachineStore.h"

namespace macsim {

struct Target {
  enum class Kind { None, Disk, Partition, Container, ApfsVolume };
  Kind kind = Kind::None;
  std::string id;                   // canonical identifier, "disk4s2"
  Disk* disk = nullptr;             // Disk, Partition
  Partition* partition = nullptr;   // Partition
  Container* container = nullptr;   // Container, ApfsVolume
  ApfsVolume* volume = nullptr;     // ApfsVolume

  explicit operator bool() const { return kind != Kind::None; }
  // The file system record of a partition or of a disk without a map.
  FsVolume* fsVolume() const;
  // The whole disk (physical or synthesized) the target belongs to.
  std::string wholeId() const;
};

struct DiskNumber {
  int disk = -1;
  int slice = -1;  // -1: whole disk
};

// "disk4s2" -> {4, 2}; /dev/ and /dev/r prefixes allowed; "Disk4", "disk04" refused.
std::optional<DiskNumber> parseIdentifier(std::string_view text);
std::string identifierText(const DiskNumber& n);

Target lookup(Machine& machine, const MachineStore& store, const std::string& arg);
// The target mounted at an absolute path, if any.
Target lookupMountPoint(Machine& machine, const MachineStore& store, const std::string& path);

}  // namespace macsim
