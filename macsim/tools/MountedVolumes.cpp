/*
 * Gathers one row per mounted volume, first from the APFS containers and then from volumes that
 * lie directly on a disk or partition. Each row points at its Disk inside the given machine, so
 * the machine must outlive the result.
 */
#include "tools/MountedVolumes.h"

#include "model/ApfsRecords.h"
#include "model/Personalities.h"

namespace macsim {

static void addFs(std::vector<MountedVolume>& out, const MachineStore& store, const Disk& d, const std::string& id,
                  const FsVolume& v) {
  if (v.mountPoint.empty()) return;
  FsNames n = Personalities::names(v.kind, v.fatVersion, v.caseSensitive, v.journaled);
  // Capped at the total, as the unsigned subtraction below would otherwise wrap: 120 used of 100
  // counts as 100, leaving 0.
  uint64_t used = std::min(v.usedBytes, v.totalBytes);
  out.push_back({id, v.name, store.absolute(v.mountPoint), n.type, n.name, v.volumeUuid, v.totalBytes, used,
                 v.totalBytes - used, &d, d.writable && v.kind != "ntfs"});
}

std::vector<MountedVolume> mountedVolumes(const Machine& machine, const MachineStore& store) {
  std::vector<MountedVolume> out;
  for (const Container& c : machine.containers) {
    const Disk* disk = nullptr;
    for (const Disk& d : machine.disks) {
      // Finds the disk whose partition is the container's store; it stays null when none matches.
      for (const Partition& p : d.partitions) disk = d.partitionId(p.index) == c.store ? &d : disk;
    }
    // Volumes of one container share its space, so each row repeats the same total and free
    // figures.
    uint64_t total = ApfsRecords::capacity(machine, c), free = ApfsRecords::freeSpace(machine, c);
    for (const ApfsVolume& v : c.volumes) {
      if (v.mountPoint.empty()) continue;
      bool system = !v.roles.empty() && v.roles.front() == "System";
      out.push_back({v.id, v.name, store.absolute(v.mountPoint), "apfs", "APFS", v.uuid, total,
                     static_cast<uint64_t>(v.used), free, disk, !system});
    }
  }
  for (const Disk& d : machine.disks) {
    if (d.volume) addFs(out, store, d, d.id, *d.volume);
    for (const Partition& p : d.partitions) {
      if (p.volume) addFs(out, store, d, d.partitionId(p.index), *p.volume);
    }
  }
  return out;
}

}  // namespace macsim
