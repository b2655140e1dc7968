// The reading verbs on the demo machine: what the disk tool's readers take.
#include <gtest/gtest.h>

#include <set>

#include "Helpers.h"

using macsimtest::host;
using macsimtest::plistOf;
using vctest::MacsimMachine;

namespace {

// The tests rely on the demo machine's fixed set of disks, disk0 to disk6, and write their
// identifiers, names and counts out in full.
class DiskutilRead : public ::testing::Test {
 protected:
  MacsimMachine m;
};

// plistutil, an independent reader, accepts the output.
void expectPlistutilReads(const std::string& xml) {
  vctest::TempDir dir;
  vctest::writeFile(dir / "in.plist", xml);
  // Converting to the binary form makes plistutil parse the whole document, so its exit status
  // serves as the verdict on the XML.
  auto r = host("plistutil", {"-i", dir / "in.plist", "-o", dir / "out.bin", "-f", "bin"});
  EXPECT_TRUE(r.ok()) << r.out << r.err;
}

TEST_F(DiskutilRead, ListHasEveryWholeDiskPartitionAndVolume) {
  auto r = m.run("diskutil", {"list", "-plist"});
  ASSERT_TRUE(r.ok());
  expectPlistutilReads(r.out);
  vc::PlistValue list = plistOf(r);
  std::vector<std::string> whole;
  for (const auto& w : list.array("WholeDisks")) whole.push_back(*w.string());
  EXPECT_EQ(whole, (std::vector<std::string>{"disk0", "disk1", "disk2", "disk3", "disk4", "disk5", "disk6"}));
  const auto& entries = list.array("AllDisksAndPartitions");
  // The entries follow the order of the disks, so an index is also a disk number: entries[3] is
  // disk3. The count has to hold before any of them is indexed.
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(*entries[0].string("Content"), "GUID_partition_scheme");
  EXPECT_EQ(*entries[3].string("Content"), "FDisk_partition_scheme");
  // The internal disk's second partition carries the container: no volume keys.
  const auto& store = entries[0].array("Partitions")[1];
  EXPECT_EQ(*store.string("Content"), "Apple_APFS");
  EXPECT_FALSE(store.has("VolumeName") || store.has("VolumeUUID") || store.has("MountPoint"));
  // The container's disk points back to the partition that carries it: disk1 is stored on disk0s2.
  EXPECT_EQ(*entries[1].array("APFSPhysicalStores")[0].string("DeviceIdentifier"), "disk0s2");
  EXPECT_EQ(entries[1].array("APFSVolumes").size(), 5u);
  // Partitions with a file system carry their volume keys.
  const auto& fat = entries[2].array("Partitions")[1];
  EXPECT_EQ(*fat.string("VolumeName"), "WINDATA");
  EXPECT_EQ(*fat.string("MountPoint"), m.path("Volumes/WINDATA"));
}

TEST_F(DiskutilRead, InfoOfEveryListedIdentifier) {
  vc::PlistValue list = plistOf(m.run("diskutil", {"list", "-plist"}));
  std::set<std::string> seen;
  // AllDisks mixes whole disks, partitions and volumes, and info must answer for each of them
  // under the very identifier the list gave.
  for (const auto& idValue : list.array("AllDisks")) {
    std::string id = *idValue.string();
    auto r = m.run("diskutil", {"info", "-plist", id});
    ASSERT_TRUE(r.ok()) << id;
    expectPlistutilReads(r.out);
    vc::PlistValue info = plistOf(r);
    EXPECT_EQ(*info.string("DeviceIdentifier"), id);
    EXPECT_EQ(*info.string("DeviceNode"), "/dev/" + id);
    // Only the presence of these keys is checked, as their values differ from kind to kind; the
    // next test looks at values.
    for (const char* key : {"BusProtocol", "SMARTStatus", "Size", "DeviceBlockSize", "Internal", "Writable",
                            "ParentWholeDisk", "Content"}) {
      EXPECT_TRUE(info.has(key)) << id << " lacks " << key;
    }
    seen.insert(id);
  }
  // A set counts an identifier once, so a repeated entry cannot stand in for a missing one.
  EXPECT_EQ(seen.size(), 21u);
}

// Goes through one example of each kind: a physical disk, an APFS container, a volume in it, an
// NTFS partition and a FAT32 stick.
TEST_F(DiskutilRead, InfoKeysOfEachKind) {
  vc::PlistValue disk = plistOf(m.run("diskutil", {"info", "-plist", "disk2"}));
  EXPECT_EQ(*disk.string("VirtualOrPhysical"), "Physical");
  EXPECT_FALSE(disk.boolean("Internal"));
  EXPECT_TRUE(disk.boolean("RemovableMediaOrExternalDevice"));
  EXPECT_EQ(*disk.string("IORegistryEntryName"), "USB3.0 Portable SSD");
  EXPECT_NE(*disk.string("BusProtocol"), "Disk Image");

  vc::PlistValue container = plistOf(m.run("diskutil", {"info", "-plist", "disk1"}));
  EXPECT_TRUE(container.has("APFSPhysicalStores"));
  EXPECT_EQ(*container.string("VirtualOrPhysical"), "Virtual");

  vc::PlistValue system = plistOf(m.run("diskutil", {"info", "-plist", "disk1s1"}));
  EXPECT_EQ(*system.string("MountPoint"), "/");
  EXPECT_EQ(*system.string("APFSContainerReference"), "disk1");
  EXPECT_GT(system.integer("CapacityInUse"), 0);
  // The container holds volumes with data, so its free space must be smaller than its size; equal
  // values would mean that usage is not counted.
  EXPECT_GT(system.integer("APFSContainerSize"), system.integer("APFSContainerFree"));

  // Given as a device node here and as a bare identifier elsewhere; both forms have to work.
  vc::PlistValue ntfs = plistOf(m.run("diskutil", {"info", "-plist", "/dev/disk2s4"}));
  EXPECT_EQ(*ntfs.string("FilesystemUserVisibleName"), "Windows NT File System (NTFS)");
  EXPECT_EQ(*ntfs.string("VolumeName"), "Windows Data");
  EXPECT_EQ(ntfs.integer("PartitionMapPartitionOffset") % 4096, 0);
  EXPECT_FALSE(ntfs.string("VolumeUUID")->empty());

  vc::PlistValue stick = plistOf(m.run("diskutil", {"info", "-plist", "disk3s1"}));
  EXPECT_EQ(*stick.string("FilesystemUserVisibleName"), "MS-DOS (FAT32)");
  EXPECT_EQ(*stick.string("Content"), "DOS_FAT_32");
  // Two small files are in use beside the root folder.
  EXPECT_GT(stick.integer("TotalSize"), stick.integer("FreeSpace"));
}

TEST_F(DiskutilRead, UnknownIdentifierAnswersWithError) {
  for (const char* id : {"disk9", "disk2s9", "/dev/disk9", "notadisk"}) {
    auto r = m.run("diskutil", {"info", "-plist", id});
    EXPECT_NE(r.exitStatus, 0) << id;
    // A failed info still prints a property list, so the output is parsed in spite of the exit
    // status. The message must repeat the identifier as it was typed: "/dev/disk9" with its
    // prefix.
    vc::PlistValue info = plistOf(r);
    EXPECT_TRUE(info.boolean("Error")) << id;
    EXPECT_NE(info.string("ErrorMessage")->find(id), std::string::npos);
  }
  EXPECT_NE(m.run("diskutil", {"list", "-plist", "disk9"}).exitStatus, 0);
}

TEST_F(DiskutilRead, ListOfOneIdentifierNamesItsWholeDisk) {
  vc::PlistValue one = plistOf(m.run("diskutil", {"list", "-plist", "disk2s3"}));
  ASSERT_EQ(one.array("WholeDisks").size(), 1u);
  EXPECT_EQ(*one.array("WholeDisks")[0].string(), "disk2");
  // For a volume the whole disk is its container's, disk1, and not disk0, where the container's
  // store lies.
  vc::PlistValue volume = plistOf(m.run("diskutil", {"list", "-plist", "disk1s2"}));
  EXPECT_EQ(*volume.array("WholeDisks")[0].string(), "disk1");
}

TEST_F(DiskutilRead, ApfsListAndVolumeGroups) {
  auto r = m.run("diskutil", {"apfs", "list", "-plist"});
  expectPlistutilReads(r.out);
  vc::PlistValue apfs = plistOf(r);
  const auto& containers = apfs.array("Containers");
  ASSERT_EQ(containers.size(), 1u);
  std::set<std::string> roles;
  for (const auto& v : containers[0].array("Volumes")) {
    for (const char* key : {"DeviceIdentifier", "Name", "FileVault", "Locked", "Roles", "CapacityQuota",
                            "CapacityReserve", "CapacityInUse"}) {
      EXPECT_TRUE(v.has(key)) << key;
    }
    // Takes each volume's first role. The set has no order, so the check below holds whichever way
    // the volumes are listed.
    roles.insert(*v.array("Roles")[0].string());
  }
  EXPECT_EQ(roles, (std::set<std::string>{"System", "Data", "Preboot", "Recovery", "VM"}));

  auto g = m.run("diskutil", {"apfs", "listVolumeGroups", "-plist"});
  expectPlistutilReads(g.out);
  vc::PlistValue groups = plistOf(g);
  // Only two of the container's five volumes form the group. Their order matters here: the system
  // volume comes first, then the data volume.
  const auto& group = groups.array("Containers")[0].array("VolumeGroups");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_FALSE(group[0].string("APFSVolumeGroupUUID")->empty());
  const auto& volumes = group[0].array("Volumes");
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(*volumes[0].string("Role"), "System");
  EXPECT_EQ(*volumes[0].string("DeviceIdentifier"), "disk1s1");
  EXPECT_EQ(*volumes[1].string("Role"), "Data");
}

TEST_F(DiskutilRead, ListFilesystemsAndTextForms) {
  vc::PlistValue fs = plistOf(m.run("diskutil", {"listFilesystems", "-plist"}));
  std::set<std::string> personalities;
  // The top level of this answer is itself an array, not a dictionary, so array() is called
  // without a key.
  for (const auto& f : fs.array()) personalities.insert(*f.string("Personality"));
  EXPECT_TRUE(personalities.count("ExFAT") && personalities.count("MS-DOS FAT32") && personalities.count("APFS"));
  // The machine recognises NTFS, as disk2s4 shows, but must not offer it as a format to erase to.
  EXPECT_EQ(m.run("diskutil", {"listFilesystems"}).out.find("NTFS"), std::string::npos);

  auto text = m.run("diskutil", {"LIST"});  // verbs ignore case
  ASSERT_TRUE(text.ok());
  // The text form has to tell a real disk from a container's disk, which is marked as synthesized.
  EXPECT_NE(text.out.find("/dev/disk0 (internal, physical):"), std::string::npos);
  EXPECT_NE(text.out.find("/dev/disk1 (synthesized):"), std::string::npos);
  EXPECT_NE(text.out.find("Photos 2024"), std::string::npos);
}

}  // namespace
