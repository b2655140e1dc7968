// VolumeRefs: the mountable volumes of a target, as one kind of handle
// whether they are file systems on partitions or APFS volumes.
#pragma once

#include <string>
#include <vector>

#include "model/Lookup.h"
#include "model/Machine.h"

namespace macsim {

struct VolumeRef {
  std::string id;
  FsVolume* fs = nullptr;
  ApfsVolume* apfs = nullptr;
  bool efi = false;

  std::string& mountPoint() const { return fs ? fs->mountPoint : apfs->mountPoint; }
  const std::string& name() const { return fs ? fs->name : apfs->name; }
  bool mounted() const { return !mountPoint().empty(); }
  bool locked() const { return apfs && apfs->locked; }
  // Mounted at "/" or under System/Volumes: part of the running system.
  bool system() const;
};

// The volume a partition, file-system disk or APFS volume target is; none for others.
std::vector<VolumeRef> volumeOf(Machine& machine, const Target& target);
// Every volume on a whole disk (physical or synthesized), including the
// APFS volumes of containers whose store lies on it.
std::vector<VolumeRef> volumesOnDisk(Machine& machine, const std::string& wholeId);

}  // namespace macsim
