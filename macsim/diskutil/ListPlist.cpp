/*
 * Fills four lists in one walk over the whole disks. diskEntry and containerEntry return a nested
 * entry and, on the way, append to the flat arrays of identifiers and mounted names that build
 * owns and passes by reference. The flat arrays therefore follow the order of the walk, with a
 * whole disk ahead of its partitions or volumes.
 */
#include "diskutil/ListPlist.h"

#include "diskutil/WholeDisks.h"
#include "image/PartitionTypes.h"
#include "model/ApfsRecords.h"

namespace macsim::ListPlist {
namespace {

using vc::PlistArray;
using vc::PlistValue;

// An unmounted volume has no MountPoint key and does not enter `mounted`. That array holds names,
// not identifiers, so two mounted volumes with the same name appear as two equal entries.
void volumeKeys(PlistValue& entry, const MachineStore& store, const FsVolume& v, PlistArray& mounted) {
  entry.set("VolumeName", v.name);
  entry.set("VolumeUUID", v.volumeUuid);
  if (!v.mountPoint.empty()) {
    entry.set("MountPoint", store.absolute(v.mountPoint));
    mounted.push_back(PlistValue(v.name));
  }
}

PlistValue diskEntry(const MachineStore& store, const Disk& d, PlistArray& all, PlistArray& mounted) {
  PlistValue entry;
  entry.set("DeviceIdentifier", d.id);
  entry.set("Size", d.size);
  entry.set("OSInternal", d.internal);
  entry.set("Content", d.scheme == "GPT" ? "GUID_partition_scheme" : d.scheme == "MBR" ? "FDisk_partition_scheme" : "");
  all.push_back(PlistValue(d.id));
  if (d.volume) volumeKeys(entry, store, *d.volume, mounted);
  PlistArray parts;
  for (const Partition& p : d.partitions) {
    PlistValue part;
    part.set("DeviceIdentifier", d.partitionId(p.index));
    part.set("Content", PartitionTypes::contentName(p.type));
    part.set("Size", p.size);
    part.set("DiskUUID", p.uuid);
    // Only a partition with a file system carries volume keys; readers tell
    // an APFS store or an unformatted partition by their absence.
    if (p.volume) volumeKeys(part, store, *p.volume, mounted);
    all.push_back(PlistValue(d.partitionId(p.index)));
    parts.push_back(part);
  }
  // The key depends on the partition map, not on the number of partitions: a mapped disk without
  // partitions gets an empty array, and a disk without a map has no such key.
  if (!d.scheme.empty()) entry.set("Partitions", parts);
  return entry;
}

PlistValue containerEntry(const Machine& machine, const MachineStore& store, const Container& c, PlistArray& all,
                          PlistArray& mounted) {
  PlistValue entry;
  entry.set("DeviceIdentifier", c.id);
  entry.set("Content", PartitionTypes::kApfsContainerScheme);
  entry.set("Size", ApfsRecords::capacity(machine, c));
  // The container has no such flag of its own; it is taken from the disk that holds the store
  // partition and stays false when no partition matches c.store.
  bool internal = false;
  for (const Disk& d : machine.disks) {
    for (const Partition& p : d.partitions) internal = internal || (d.partitionId(p.index) == c.store && d.internal);
  }
  entry.set("OSInternal", internal);
  entry.set("APFSPhysicalStores", PlistArray{PlistValue(vc::PlistDict{{"DeviceIdentifier", c.store}})});
  all.push_back(PlistValue(c.id));
  PlistArray volumes;
  for (const ApfsVolume& v : c.volumes) {
    PlistValue vol;
    vol.set("DeviceIdentifier", v.id);
    vol.set("DiskUUID", v.uuid);
    vol.set("VolumeUUID", v.uuid);
    vol.set("VolumeName", v.name);
    vol.set("CapacityInUse", v.used);
    // The size of the whole container, repeated for each of its volumes because they share its
    // space; CapacityInUse tells them apart.
    vol.set("Size", ApfsRecords::capacity(machine, c));
    vol.set("OSInternal", internal);
    if (!v.mountPoint.empty()) {
      vol.set("MountPoint", store.absolute(v.mountPoint));
      mounted.push_back(PlistValue(v.name));
    }
    all.push_back(PlistValue(v.id));
    volumes.push_back(vol);
  }
  entry.set("APFSVolumes", volumes);
  return entry;
}

}  // namespace

PlistValue build(const Machine& machine, const MachineStore& store, const std::string& onlyWhole) {
  PlistArray all, entries, mounted, whole;
  for (const WholeDisk& w : wholeDisks(machine)) {
    // Skipped before anything is appended, so all four lists cover the same selection. Only
    // identifiers of whole disks are compared: that of a partition matches nothing and gives four
    // empty lists.
    if (!onlyWhole.empty() && w.id() != onlyWhole) continue;
    whole.push_back(PlistValue(w.id()));
    entries.push_back(w.disk ? diskEntry(store, *w.disk, all, mounted)
                             : containerEntry(machine, store, *w.container, all, mounted));
  }
  PlistValue list;
  list.set("AllDisks", all);
  list.set("AllDisksAndPartitions", entries);
  list.set("VolumesFromDisks", mounted);
  list.set("WholeDisks", whole);
  return list;
}

}  // namespace macsim::ListPlist
