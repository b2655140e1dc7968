/*
 * Builds the dictionary for one target in layers: media copies the traits of the physical disk,
 * identity adds device names and sizes, and the function for the target's kind fills in the rest.
 * Disks and partitions with a file system also pass through fsKeys, while APFS objects first find
 * their physical disk through storeDisk. Some keys are set twice, a default first and the volume's
 * value after, so the order of the calls has to be kept.
 */
#include "diskutil/InfoPlist.h"

#include "image/PartitionTypes.h"
#include "model/ApfsRecords.h"
#include "model/Personalities.h"

namespace macsim::InfoPlist {
namespace {

using vc::PlistValue;

// A container knows its store only as an identifier, so the disk is found by comparing that with
// the identifier of each partition. The result is null when no partition matches, and callers then
// leave out the media keys. `part` is written only on a match. Both pointers lead into
// machine.disks and last only as long as those lists are unchanged.
const Disk* storeDisk(const Machine& machine, const Container& c, const Partition** part = nullptr) {
  for (const Disk& d : machine.disks) {
    for (const Partition& p : d.partitions) {
      if (d.partitionId(p.index) == c.store) {
        if (part) *part = &p;
        return &d;
      }
    }
  }
  return nullptr;
}

// Keys every entry shares, taken from the physical disk underneath.
void media(PlistValue& info, const Disk& d) {
  info.set("BusProtocol", d.bus);
  // One flag drives two opposite groups of keys: an external disk reports Internal and
  // OSInternalMedia false, but Ejectable, EjectableOnly and RemovableMediaOrExternalDevice true.
  // Removable and RemovableMedia follow d.removable instead, so an external disk can still report
  // them as false.
  info.set("Internal", d.internal);
  info.set("OSInternalMedia", d.internal);
  info.set("Ejectable", !d.internal);
  info.set("EjectableOnly", !d.internal);
  info.set("EjectableMediaAutomaticUnderSoftwareControl", false);
  info.set("Removable", d.removable);
  info.set("RemovableMedia", d.removable);
  info.set("RemovableMediaOrExternalDevice", !d.internal);
  info.set("SMARTStatus", d.smartStatus);
  // The match is exact; a medium type other than "ssd", or an empty one, reads as not solid state.
  info.set("SolidState", d.mediumType == "ssd");
  info.set("MediaType", "Generic");
  info.set("WritableMedia", d.writable);
  info.set("Writable", d.writable);
  info.set("LowLevelFormatSupported", false);
  info.set("GlobalPermissionsEnabled", false);
  info.set("RAIDMaster", false);
  info.set("RAIDSlice", false);
  info.set("SystemImage", false);
  info.set("CanBeMadeBootable", false);
  info.set("CanBeMadeBootableRequiresDestroy", false);
}

// WholeDisk follows from the two identifiers: a disk or container passes its own id twice and gets
// true, while a partition such as disk4s1 with parent disk4 gets false.
void identity(PlistValue& info, const std::string& id, const std::string& parent, uint64_t size, uint32_t block) {
  info.set("DeviceIdentifier", id);
  info.set("DeviceNode", "/dev/" + id);
  info.set("ParentWholeDisk", parent);
  info.set("WholeDisk", id == parent);
  info.set("Size", size);
  info.set("IOKitSize", size);
  info.set("TotalSize", size);
  info.set("DeviceBlockSize", static_cast<uint64_t>(block));
}

// Has to run after the caller's defaults, since it replaces MountPoint, WritableVolume and
// Bootable, and also the TotalSize that identity took from the device with the size of the file
// system.
void fsKeys(PlistValue& info, const MachineStore& store, const FsVolume& v, const Disk& d) {
  FsNames n = Personalities::names(v.kind, v.fatVersion, v.caseSensitive, v.journaled);
  bool mounted = !v.mountPoint.empty();
  info.set("FilesystemUserVisibleName", n.userVisible);
  info.set("FilesystemName", n.name);
  info.set("FilesystemType", n.type);
  info.set("VolumeName", v.name);
  info.set("VolumeUUID", v.volumeUuid);
  info.set("VolumeSize", v.totalBytes);
  info.set("TotalSize", v.totalBytes);
  info.set("MountPoint", mounted ? store.absolute(v.mountPoint) : std::string());
  // The min keeps the subtraction from going below zero: 100 bytes in total with 120 recorded as
  // used gives 0 free. An unmounted volume gets no FreeSpace here, so on a whole disk the 0 set
  // earlier remains, and on a partition the key is absent.
  if (mounted) info.set("FreeSpace", v.totalBytes - std::min(v.usedBytes, v.totalBytes));
  info.set("VolumeAllocationBlockSize", static_cast<uint64_t>(v.allocationBlock));
  // Three conditions must hold together: the volume is mounted, its disk is writable, and the file
  // system is not NTFS, which is reported as read-only even on a writable disk.
  info.set("WritableVolume", mounted && d.writable && v.kind != "ntfs");
  info.set("Bootable", false);
}

PlistValue disk(const MachineStore& store, const Disk& d) {
  PlistValue info;
  media(info, d);
  identity(info, d.id, d.id, d.size, d.blockSize);
  info.set("Content", d.scheme == "GPT" ? "GUID_partition_scheme" : d.scheme == "MBR" ? "FDisk_partition_scheme" : "");
  info.set("MediaName", d.mediaName);
  info.set("IORegistryEntryName", d.mediaName);
  info.set("VirtualOrPhysical", d.isVirtual ? "Virtual" : "Physical");
  info.set("PartitionMapPartition", false);
  // These values describe a disk without a file system of its own. When one sits directly on the
  // disk with no partition in between, d.volume is set and fsKeys replaces them.
  info.set("MountPoint", "");
  info.set("VolumeName", "");
  info.set("VolumeSize", 0);
  info.set("FreeSpace", 0);
  info.set("WritableVolume", false);
  info.set("Bootable", false);
  if (d.volume) fsKeys(info, store, *d.volume, d);
  return info;
}

PlistValue partition(const Machine& machine, const MachineStore& store, const Disk& d, const Partition& p) {
  PlistValue info;
  media(info, d);
  identity(info, d.partitionId(p.index), d.id, p.size, d.blockSize);
  info.set("Content", PartitionTypes::contentName(p.type));
  info.set("DiskUUID", p.uuid);
  info.set("MediaName", "");
  info.set("IORegistryEntryName", p.volume ? p.volume->name : PartitionTypes::contentName(p.type));
  info.set("PartitionMapPartition", true);
  info.set("PartitionMapPartitionOffset", p.offset);
  info.set("VirtualOrPhysical", d.isVirtual ? "Virtual" : "Physical");
  info.set("MountPoint", "");
  info.set("WritableVolume", false);
  info.set("Bootable", false);
  if (p.volume) fsKeys(info, store, *p.volume, d);
  // Set only when the partition stores a container, which lets a reader go from the partition to
  // the synthesized disk above it.
  if (const Container* c = machine.containerOnStore(d.partitionId(p.index))) info.set("APFSContainerReference", c->id);
  return info;
}

PlistValue container(const Machine& machine, const Container& c) {
  PlistValue info;
  const Disk* d = storeDisk(machine, c);
  // Without a matching store the dictionary is still built, only without the keys taken from
  // hardware.
  if (d) media(info, *d);
  uint64_t capacity = ApfsRecords::capacity(machine, c);
  identity(info, c.id, c.id, capacity, 4096);
  vc::PlistArray stores{PlistValue(vc::PlistDict{{"APFSPhysicalStore", c.store}})};
  info.set("APFSPhysicalStores", stores);
  info.set("Content", PartitionTypes::kApfsContainerScheme);
  info.set("MediaName", "AppleAPFSMedia");
  info.set("IORegistryEntryName", "AppleAPFSMedia");
  info.set("VirtualOrPhysical", "Virtual");
  info.set("PartitionMapPartition", false);
  info.set("MountPoint", "");
  info.set("VolumeName", "");
  info.set("Bootable", false);
  return info;
}

PlistValue apfsVolume(const Machine& machine, const MachineStore& store, const Container& c, const ApfsVolume& v) {
  PlistValue info;
  const Disk* d = storeDisk(machine, c);
  if (d) media(info, *d);
  // Volumes share the space of their container, so Size, VolumeSize and FreeSpace are container
  // figures: two volumes in a 100 GB container both report 100 GB. CapacityInUse is the figure
  // that belongs to the volume itself.
  uint64_t capacity = ApfsRecords::capacity(machine, c), free = ApfsRecords::freeSpace(machine, c);
  identity(info, v.id, c.id, capacity, 4096);
  bool mounted = !v.mountPoint.empty();
  // Only the first role is compared. A match makes the volume bootable and keeps WritableVolume
  // false even while it is mounted.
  bool system = !v.roles.empty() && v.roles.front() == "System";
  FsNames n = Personalities::names("apfs", "", v.caseSensitive, false);
  info.set("APFSContainerReference", c.id);
  info.set("APFSContainerSize", capacity);
  info.set("APFSContainerFree", free);
  info.set("APFSPhysicalStores", vc::PlistArray{PlistValue(vc::PlistDict{{"APFSPhysicalStore", c.store}})});
  // Left out when empty, as Sealed is below, so a reader can take the presence of the key as the
  // answer.
  if (!v.groupUuid.empty()) info.set("APFSVolumeGroupID", v.groupUuid);
  info.set("APFSSnapshot", false);
  info.set("CapacityInUse", v.used);
  info.set("Content", PartitionTypes::kApfsVolume);
  info.set("DiskUUID", v.uuid);
  info.set("VolumeUUID", v.uuid);
  info.set("VolumeName", v.name);
  info.set("MediaName", "");
  info.set("IORegistryEntryName", v.name);
  info.set("FilesystemUserVisibleName", n.userVisible);
  info.set("FilesystemName", n.name);
  info.set("FilesystemType", n.type);
  info.set("FileVault", v.fileVault);
  info.set("Encryption", v.fileVault);
  info.set("Locked", v.locked);
  if (!v.sealed.empty()) info.set("Sealed", v.sealed);
  info.set("MountPoint", mounted ? store.absolute(v.mountPoint) : std::string());
  // Written whether or not the volume is mounted, unlike in fsKeys, because the figure comes from
  // the container.
  info.set("FreeSpace", free);
  info.set("VolumeSize", capacity);
  info.set("VolumeAllocationBlockSize", 4096);
  info.set("Fusion", false);
  info.set("PartitionMapPartition", false);
  info.set("Bootable", system);
  info.set("WritableVolume", mounted && !system);
  info.set("VirtualOrPhysical", "Virtual");
  return info;
}

}  // namespace

// The kind decides which pointers are dereferenced, so a Target must carry those that go with its
// kind: disk and partition for a partition, container and volume for an APFS volume. A kind
// without a case gives an empty value.
PlistValue forTarget(const Machine& machine, const MachineStore& store, const Target& t) {
  switch (t.kind) {
    case Target::Kind::Disk: return disk(store, *t.disk);
    case Target::Kind::Partition: return partition(machine, store, *t.disk, *t.partition);
    case Target::Kind::Container: return container(machine, *t.container);
    case Target::Kind::ApfsVolume: return apfsVolume(machine, store, *t.container, *t.volume);
    default: return {};
  }
}

PlistValue notFound(const std::string& arg) {
  PlistValue info;
  info.set("Error", true);
  info.set("ErrorMessage", "Could not find disk: " + arg);
  return info;
}

}  // namespace macsim::InfoPlist
