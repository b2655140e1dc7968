/*
 * Describes one imaginary Mac in the form in which diskutil, system_profiler and df report it, and
 * loads those reports into a FakeToolRunner. The constructor fills the members through four
 * builders; a test may then edit them, and install turns the result into answers keyed by command
 * line. The reports are tied together by device identifiers alone: disk0s2 is the physical store
 * of container disk1, whose volumes are disk1s1 and disk1s2. A changed identifier or size
 * therefore has to be changed in every report that repeats it. disk2 and disk3 are external USB
 * disks.
 */
#include "StorageFixture.h"

namespace vctest {
namespace {

// The keys that disks and volumes have in common. Internal media are reported as not removable and
// with a verified SMART status, external media the other way round. Callers add their own keys, or
// replace these, through with.
vc::PlistValue media(bool internal, const char* bus) {
  return Dict({{"BusProtocol", bus},
               {"Internal", internal},
               {"RemovableMediaOrExternalDevice", !internal},
               {"VirtualOrPhysical", "Physical"},
               {"SMARTStatus", internal ? "Verified" : "Not Supported"},
               {"Writable", true},
               {"DeviceBlockSize", 512}});
}

// Takes base by value, so the caller's dictionary is left alone. A key that base already has gets
// the new value, which is how disk1 becomes "Virtual" although media says "Physical".
vc::PlistValue with(vc::PlistValue base, std::initializer_list<Entry> items) {
  for (const auto& [key, value] : items) base.set(key, value);
  return base;
}

// Fills the answer that covers all disks. Tests reach entries by position, for example index 2 for
// disk2, so new disks belong at the end.
void addListing(StorageFixture& f) {
  auto partition = [](const char* id, const char* content, bool volumeKeys) {
    vc::PlistValue p = Dict({{"DeviceIdentifier", id}, {"Content", content}});
    // Left out for disk0s2, which is the store of a container and not a volume with a name of its
    // own.
    if (volumeKeys) p.set("VolumeName", "x");
    return p;
  };
  // disk1 is listed as a disk of its own, and only APFSPhysicalStores leads back to disk0 through
  // disk0s2. disk3 has no Partitions key: its file system lies directly on the whole disk.
  f.listing = Dict(
      {{"WholeDisks", Array({"disk0", "disk1", "disk2", "disk3"})},
       {"AllDisksAndPartitions",
        Array({Dict({{"DeviceIdentifier", "disk0"},
                     {"Content", "GUID_partition_scheme"},
                     {"Partitions", Array({partition("disk0s1", "EFI", true), partition("disk0s2", "Apple_APFS", false)})}}),
               Dict({{"DeviceIdentifier", "disk1"},
                     {"Content", "Apple_APFS_Container"},
                     {"APFSPhysicalStores", Array({Dict({{"DeviceIdentifier", "disk0s2"}})})},
                     {"APFSVolumes", Array({Dict({{"DeviceIdentifier", "disk1s1"}}), Dict({{"DeviceIdentifier", "disk1s2"}})})}}),
               Dict({{"DeviceIdentifier", "disk2"},
                     {"Content", "GUID_partition_scheme"},
                     {"Partitions", Array({partition("disk2s1", "Microsoft Basic Data", true),
                                           partition("disk2s2", "Microsoft Basic Data", true)})}}),
               Dict({{"DeviceIdentifier", "disk3"}, {"Content", ""}, {"VolumeName", "STICK"}})})}});
}

// Fills the info answers of the whole disks. The sizes agree with the partitions: the 256 GB of
// disk2 are the 64 GB of disk2s1 plus the 192 GB of disk2s2.
void addWholeDisks(StorageFixture& f) {
  f.infos["disk0"] = with(media(true, "PCI-Express"), {{"DeviceIdentifier", "disk0"},
                                                        {"DeviceNode", "/dev/disk0"},
                                                        {"Content", "GUID_partition_scheme"},
                                                        {"IORegistryEntryName", "APPLE SSD"},
                                                        {"MediaName", "APPLE SSD Media"},
                                                        {"Size", 500 * StorageFixture::GB}});
  // In an info answer the store is named by the key APFSPhysicalStore, while the listing names it
  // by DeviceIdentifier; code that reads both has to know both keys.
  f.infos["disk1"] = with(media(true, "PCI-Express"), {{"DeviceIdentifier", "disk1"},
                                                        {"VirtualOrPhysical", "Virtual"},
                                                        {"Content", "Apple_APFS_Container"},
                                                        {"APFSPhysicalStores", Array({Dict({{"APFSPhysicalStore", "disk0s2"}})})}});
  f.infos["disk2"] = with(media(false, "USB"), {{"DeviceIdentifier", "disk2"},
                                                 {"DeviceNode", "/dev/disk2"},
                                                 {"Content", "GUID_partition_scheme"},
                                                 {"IORegistryEntryName", "Portable SSD"},
                                                 {"MediaName", "Portable SSD"},
                                                 {"Size", 256 * StorageFixture::GB}});
  // With no partition to carry them, the volume keys (name, UUID, total size, mount point) sit in
  // the answer of the whole disk, next to the media keys.
  f.infos["disk3"] = with(media(false, "USB"), {{"DeviceIdentifier", "disk3"},
                                                 {"DeviceNode", "/dev/disk3"},
                                                 {"Content", ""},
                                                 {"FilesystemUserVisibleName", "ExFAT"},
                                                 {"IORegistryEntryName", "Flash Disk"},
                                                 {"Size", 8 * StorageFixture::GB},
                                                 {"VolumeName", "STICK"},
                                                 {"VolumeUUID", "33333333-0000-0000-0000-000000000003"},
                                                 {"TotalSize", 8 * StorageFixture::GB},
                                                 {"MountPoint", "/Volumes/STICK"}});
}

// Fills the info answers of the partitions and APFS volumes. Which size keys a volume has differs
// on purpose from one to the next, so that readers have to cope with missing ones.
void addVolumes(StorageFixture& f) {
  // Starts at 20480 and is 209,715,200 bytes long, so it ends at 209,735,680, which is the offset
  // of disk0s2. Change one of the three numbers and the others must follow.
  f.infos["disk0s1"] = with(media(true, "PCI-Express"), {{"DeviceIdentifier", "disk0s1"},
                                                          {"ParentWholeDisk", "disk0"},
                                                          {"Content", "EFI"},
                                                          {"FilesystemUserVisibleName", "MS-DOS (FAT32)"},
                                                          {"VolumeName", "EFI"},
                                                          {"VolumeUUID", "00000000-0000-0000-0000-000000000001"},
                                                          {"MountPoint", ""},
                                                          {"Size", 209'715'200},
                                                          {"TotalSize", 209'715'200},
                                                          {"PartitionMapPartitionOffset", 20480}});
  // The physical store: it refers to its container, disk1, and has no volume name, UUID or mount
  // point.
  f.infos["disk0s2"] = with(media(true, "PCI-Express"), {{"DeviceIdentifier", "disk0s2"},
                                                          {"ParentWholeDisk", "disk0"},
                                                          {"Content", "Apple_APFS"},
                                                          {"Size", 499 * StorageFixture::GB},
                                                          {"TotalSize", 499 * StorageFixture::GB},
                                                          {"PartitionMapPartitionOffset", 209'735'680},
                                                          {"APFSContainerReference", "disk1"}});
  // Both volumes report the 499 GB size and 300 GB free of the container they share; only the
  // space in use is their own. The container thus has 199 GB in use, a little more than the 15 GB
  // and 180 GB of the two volumes together.
  auto apfs = [&](const char* id, const char* name, const char* mount, int64_t used, bool fileVault) {
    return with(media(true, "PCI-Express"), {{"DeviceIdentifier", id},
                                             {"ParentWholeDisk", "disk1"},
                                             {"Content", "41504653-0000-11AA-AA11-00306543ECAC"},
                                             {"FilesystemUserVisibleName", "APFS"},
                                             {"VolumeName", name},
                                             {"VolumeUUID", std::string("11111111-0000-0000-0000-00000000000") + id[6]},
                                             {"DiskUUID", std::string("11111111-0000-0000-0000-00000000000") + id[6]},
                                             {"MountPoint", mount},
                                             {"Size", 499 * StorageFixture::GB},
                                             {"TotalSize", 499 * StorageFixture::GB},
                                             {"CapacityInUse", used},
                                             {"FreeSpace", 300 * StorageFixture::GB},
                                             {"APFSContainerReference", "disk1"},
                                             {"APFSContainerSize", 499 * StorageFixture::GB},
                                             {"APFSContainerFree", 300 * StorageFixture::GB},
                                             {"VolumeAllocationBlockSize", 4096},
                                             {"FileVault", fileVault}});
  };
  // The last character of the identifier ends both UUIDs: id[6] of "disk1s1" is '1', of "disk1s2"
  // '2'. This holds for identifiers with a one-digit disk and a one-digit slice number; "disk10s1"
  // would give 's'.
  f.infos["disk1s1"] = apfs("disk1s1", "Macintosh HD", "/", 15 * StorageFixture::GB, false);
  f.infos["disk1s2"] = apfs("disk1s2", "Data", "/System/Volumes/Data", 180 * StorageFixture::GB, true);
  // Has FreeSpace but no CapacityInUse. Its df row agrees with it: 125000000 blocks of 512 bytes
  // are 64,000,000,000 bytes, of which 117187500 blocks, or 60,000,000,000 bytes, are available.
  f.infos["disk2s1"] = with(media(false, "USB"), {{"DeviceIdentifier", "disk2s1"},
                                                   {"ParentWholeDisk", "disk2"},
                                                   {"Content", "Microsoft Basic Data"},
                                                   {"FilesystemUserVisibleName", "MS-DOS (FAT32)"},
                                                   {"VolumeName", "WINDATA"},
                                                   {"VolumeUUID", "22222222-0000-0000-0000-000000000001"},
                                                   {"MountPoint", "/Volumes/WINDATA"},
                                                   {"Size", 64 * StorageFixture::GB},
                                                   {"TotalSize", 64 * StorageFixture::GB},
                                                   {"FreeSpace", 60 * StorageFixture::GB},
                                                   {"VolumeAllocationBlockSize", 32768}});
  // The reverse of disk2s1: CapacityInUse is given and FreeSpace is not. df has no row for it
  // either, despite the mount point.
  f.infos["disk2s2"] = with(media(false, "USB"), {{"DeviceIdentifier", "disk2s2"},
                                                   {"ParentWholeDisk", "disk2"},
                                                   {"Content", "Microsoft Basic Data"},
                                                   {"FilesystemUserVisibleName", "Windows NT File System (NTFS)"},
                                                   {"VolumeName", "Windows"},
                                                   {"VolumeUUID", "22222222-0000-0000-0000-000000000002"},
                                                   {"MountPoint", "/Volumes/Windows"},
                                                   {"Size", 192 * StorageFixture::GB},
                                                   {"TotalSize", 192 * StorageFixture::GB},
                                                   {"CapacityInUse", 10 * StorageFixture::GB},
                                                   {"VolumeAllocationBlockSize", 4096}});
}

// Fills the answers that are not about a single disk: APFS volumes with their roles, volume
// groups, known file systems, drives and df.
void addTools(StorageFixture& f) {
  // The quota is 0 for each volume made here, so a test that needs one has to set it itself. The
  // reserve is a parameter.
  auto volume = [](const char* id, const char* name, const char* role, int64_t used, int64_t reserve) {
    return Dict({{"DeviceIdentifier", id},
                 {"Name", name},
                 {"Roles", Array({role})},
                 {"FileVault", false},
                 {"Locked", false},
                 {"CapacityQuota", 0},
                 {"CapacityReserve", reserve},
                 {"CapacityInUse", used}});
  };
  // The Data volume has a reserve and the System volume has none, so one listing covers both
  // cases.
  f.apfsList = Dict({{"Containers", Array({Dict({{"ContainerReference", "disk1"},
                                                  {"Volumes", Array({volume("disk1s1", "Macintosh HD", "System", 15 * StorageFixture::GB, 0),
                                                                     volume("disk1s2", "Data", "Data", 180 * StorageFixture::GB, StorageFixture::GB)})}})})}});
  // One group joins the system volume disk1s1 with its data volume disk1s2, the pair by which a
  // system volume is told from the data that belongs to it.
  f.volumeGroups = Dict(
      {{"Containers",
        Array({Dict({{"VolumeGroups", Array({Dict({{"APFSVolumeGroupUUID", "G1"},
                                                    {"Volumes", Array({Dict({{"DeviceIdentifier", "disk1s1"}, {"Role", "System"}, {"DiskUUID", "U1"}}),
                                                                       Dict({{"DeviceIdentifier", "disk1s2"}, {"Role", "Data"}, {"DiskUUID", "U2"}})})}})})}})})}});
  auto fs = [](const char* bundle, const char* personality, const char* name) {
    return Dict({{"BundlePath", std::string("/System/Library/Filesystems/") + bundle + ".fs"},
                 {"Bundle", bundle},
                 {"Personality", personality},
                 {"UserVisibleName", name}});
  };
  // The bundle is not a unique key: msdos appears twice, and the personality tells FAT32 from FAT.
  // There is no NTFS entry, although disk2s2 is an NTFS volume.
  f.fileSystems = Array({fs("apfs", "APFS", "APFS"), fs("hfs", "Journaled HFS+", "Mac OS Extended (Journaled)"),
                         fs("msdos", "MS-DOS FAT32", "MS-DOS (FAT32)"), fs("msdos", "MS-DOS", "MS-DOS (FAT)"),
                         fs("exfat", "ExFAT", "ExFAT")});
  auto drive = [](const char* name, const char* medium) {
    vc::PlistValue d = Dict({{"device_name", name}});
    // The key is left out when medium is an empty text. The pointer is dereferenced, so it must
    // not be null.
    if (*medium) d.set("medium_type", medium);
    return Dict({{"_name", "v"}, {"physical_drive", d}});
  };
  // The device names equal the IORegistryEntryName of disk0 and disk2. The drive named "Portable
  // SSD" is reported as rotational, so a reader that judges by the name gets a different result
  // from one that uses medium_type. The "Flash Disk" of disk3 has no entry.
  f.profiler = Array({Dict({{"_dataType", "SPStorageDataType"},
                            {"_items", Array({drive("APPLE SSD", "ssd"), drive("Portable SSD", "rotational")})}})});
  // Sizes are in 512-byte blocks: 29296875 used on disk1s1 are 15,000,000,000 bytes. The devfs row
  // does not start with a /dev/ path and belongs to no disk. Volumes such as disk0s1 and disk1s2
  // have no row, so a reader must manage without df's figures for them.
  f.df =
      "Filesystem     512-blocks      Used Available Capacity iused      ifree %iused  Mounted on\n"
      "/dev/disk1s1    974609375  29296875 585937500     5%  500000 4882812500    0%   /\n"
      "devfs                 397       397         0   100%     688          0  100%   /dev\n"
      "/dev/disk2s1    125000000   7812500 117187500     7%       1          0  100%   /Volumes/WINDATA\n";
}

}  // namespace

// Each builder writes its own members or its own keys of infos and reads nothing from the others,
// so their order does not matter. bootVolume is not touched by them.
StorageFixture::StorageFixture() {
  addListing(*this);
  addWholeDisks(*this);
  addVolumes(*this);
  addTools(*this);
}

// "diskutil list -plist ID" lists the whole disk that holds ID.
vc::PlistValue StorageFixture::listingOf(const std::string& wholeDisk) const {
  // The disk is named in WholeDisks even when the listing has no entry for it. For "disk9" the
  // result is then that name with an empty AllDisksAndPartitions, not an error.
  vc::PlistValue one = Dict({{"WholeDisks", Array({wholeDisk.c_str()})}, {"AllDisksAndPartitions", Array({})}});
  for (const vc::PlistValue& entry : listing.array("AllDisksAndPartitions")) {
    if (entry.string("DeviceIdentifier") == wholeDisk) one.mutableDict()["AllDisksAndPartitions"].append(entry);
  }
  return one;
}

// Copies the present state into the runner. Edits made to the fixture afterwards take effect only
// through another install, which overwrites the answers under the same command lines.
void StorageFixture::install(FakeToolRunner& runner) const {
  runner.answer("diskutil list -plist", listing);
  // Goes by infos and not by the listing: a disk that a test adds to the listing alone gets no
  // answer to a query by its identifier.
  for (const auto& [id, value] : infos) {
    // The search starts at index 4 to skip the 's' in "disk". "disk0s2" is cut at index 5 to
    // "disk0"; "disk3" has no further 's', so find returns npos and substr keeps the whole
    // identifier.
    const std::string whole = id.substr(0, id.find('s', 4));
    runner.answer("diskutil list -plist " + id, listingOf(whole));
  }
  for (const auto& [id, value] : infos) runner.answer("diskutil info -plist " + id, value);
  runner.answer("diskutil apfs list -plist", apfsList);
  runner.answer("diskutil apfs listVolumeGroups -plist", volumeGroups);
  runner.answer("diskutil listFilesystems -plist", fileSystems);
  runner.answer("system_profiler SPStorageDataType -xml", profiler);
  // df is started directly and not through a shell line, so its answer goes into programs, under
  // the base name of the tool and its arguments, with exit status 0.
  runner.programs["df -l"] = {0, df};
  // The runner joins program and arguments with spaces, so the key matches a call of sh with "-c"
  // and the bless command as one argument, whatever directory sh is started from.
  runner.programs["sh -c bless --info --getBoot"] = {0, bootVolume};
}

}  // namespace vctest
