// partitionDisk and eraseDisk on an attached image, checked by sgdisk,
// sfdisk, fsck.fat and fsck.exfat.
#include <gtest/gtest.h>

#include "Helpers.h"

using macsimtest::extractWindow;
using macsimtest::host;
using macsimtest::plistOf;
using vctest::MacsimMachine;

namespace {

// Partitions and erases blank image files through diskutil and checks the result from two sides.
// Host tools read the bytes of the image, and diskutil's property lists tell what the machine has
// recorded. A test makes an image, attaches it, and uses the identifier that attach returns for
// the calls that follow. To check a single file system, extractWindow copies that partition into
// the scratch folder, where fsck can open it as a file.
constexpr uint64_t MiB = 1 << 20;

class PartitionDisk : public ::testing::Test {
 protected:
  // A default MacsimMachine is the demo with disks of its own. Starting empty makes the first
  // attached image disk0, which the tests with fixed identifiers rely on.
  PartitionDisk() : m(MacsimMachine::Kind::Empty) {}
  MacsimMachine m;
  vctest::TempDir scratch;
};

TEST_F(PartitionDisk, GptWithFat32ExfatAndFreeSpace) {
  std::string image = m.makeImage("target.img", 512 * MiB);
  std::string disk = m.attach(image);
  ASSERT_EQ(disk, "disk0");
  // The count covers the triples given, not the resulting partitions. GPT puts an EFI partition in
  // front as disk0s1, so FAT32 becomes disk0s2 and ExFAT disk0s3, and the free space gets no
  // identifier. R takes what is left of the 512 MiB.
  auto r = m.run("diskutil", {"partitionDisk", disk, "3", "GPT", "FAT32", "My Fat", "64M", "ExFAT", "Café \"x\"",
                              "48M", "Free Space", "%noformat%", "R"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find("Finished partitioning on disk0"), std::string::npos);

  auto verify = host("sgdisk", {"-v", image});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
  auto table = host("sfdisk", {"--json", image});
  EXPECT_NE(table.out.find("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), std::string::npos);  // EFI first
  // The GPT header and its 128 entries fill sectors 1 to 33. Sector 34, rounded up to a multiple
  // of 4 KiB (8 sectors), gives 40.
  EXPECT_NE(table.out.find("\"start\": 40,"), std::string::npos);

  vc::PlistValue efi = plistOf(m.run("diskutil", {"info", "-plist", "disk0s1"}));
  // 200 MiB: 200 * 1048576 bytes.
  EXPECT_EQ(efi.integer("Size"), 209715200);
  EXPECT_EQ(*efi.string("Content"), "EFI");

  auto fat = host("fsck.fat", {"-n", extractWindow(m, "/dev/disk0s2", scratch / "fat.img")});
  EXPECT_TRUE(fat.ok()) << fat.out << fat.err;
  auto exfat = host("fsck.exfat", {"-n", extractWindow(m, "/dev/disk0s3", scratch / "exfat.img")});
  EXPECT_TRUE(exfat.ok()) << exfat.out << exfat.err;

  vc::PlistValue second = plistOf(m.run("diskutil", {"info", "-plist", "disk0s3"}));
  // The accent and the quotes have to survive the volume label, the property list and the folder
  // name alike.
  EXPECT_EQ(*second.string("VolumeName"), "Café \"x\"");
  EXPECT_EQ(*second.string("MountPoint"), m.path("Volumes/Café \"x\""));
  vc::PlistValue first = plistOf(m.run("diskutil", {"info", "-plist", "disk0s2"}));
  // FAT labels are stored in capitals, so "My Fat" comes back changed, while the exFAT name above
  // keeps its case.
  EXPECT_EQ(*first.string("VolumeName"), "MY FAT");
  EXPECT_EQ(*first.string("FilesystemUserVisibleName"), "MS-DOS (FAT32)");
  // The free space stays free: three partitions, the last ending well before the disk's end.
  vc::PlistValue list = plistOf(m.run("diskutil", {"list", "-plist", "disk0"}));
  EXPECT_EQ(list.array("AllDisksAndPartitions")[0].array("Partitions").size(), 3u);
}

TEST_F(PartitionDisk, ListFormWithApfsAndRawRest) {
  std::string disk = m.attach(m.makeImage("clone.img", 600 * MiB));
  // Here the count is left out. 104857600B is 100 MiB given to the byte, so the partition's size
  // can be compared exactly below.
  auto r = m.run("diskutil", {"partitionDisk", disk, "GPT", "APFS", "tmp", "104857600B", "%Apple_HFS%", "%noformat%", "0"});
  ASSERT_TRUE(r.ok()) << r.out;
  vc::PlistValue list = plistOf(m.run("diskutil", {"list", "-plist"}));
  const auto& parts = list.array("AllDisksAndPartitions")[0].array("Partitions");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(*parts[1].string("Content"), "Apple_APFS");
  EXPECT_EQ(parts[1].integer("Size"), 104857600);
  EXPECT_EQ(*parts[2].string("Content"), "Apple_HFS");
  EXPECT_FALSE(parts[2].has("VolumeName"));  // unformatted
  // The container with its one volume "tmp" is a whole disk of its own.
  const auto& container = list.array("AllDisksAndPartitions")[1];
  // The link runs from the container back to its partition: EFI is s1, so the APFS triple is s2.
  EXPECT_EQ(*container.array("APFSPhysicalStores")[0].string("DeviceIdentifier"), disk + "s2");
  EXPECT_EQ(*container.array("APFSVolumes")[0].string("VolumeName"), "tmp");
}

TEST_F(PartitionDisk, MbrCountFormAndEraseDisk) {
  std::string image = m.makeImage("stick.img", 128 * MiB);
  std::string disk = m.attach(image);
  // An MBR map gets no EFI partition, so the first triple is s1 here, where under GPT it would be
  // s2.
  ASSERT_TRUE(m.run("diskutil", {"partitionDisk", disk, "2", "MBR", "MS-DOS FAT16", "A", "40M", "ExFAT", "B", "R"}).ok());
  auto table = host("sfdisk", {"--json", image});
  EXPECT_NE(table.out.find("\"label\": \"dos\""), std::string::npos);
  vc::PlistValue a = plistOf(m.run("diskutil", {"info", "-plist", disk + "s1"}));
  EXPECT_EQ(*a.string("FilesystemUserVisibleName"), "MS-DOS (FAT16)");

  // eraseDisk takes format, name, map and then the disk, the reverse of partitionDisk, which
  // starts with the disk. The two partitions made above must give way to a single one.
  auto erased = m.run("diskutil", {"eraseDisk", "FAT32", "STICK", "MBRFormat", "/dev/" + disk});
  ASSERT_TRUE(erased.ok()) << erased.out;
  vc::PlistValue one = plistOf(m.run("diskutil", {"list", "-plist", disk}));
  ASSERT_EQ(one.array("AllDisksAndPartitions")[0].array("Partitions").size(), 1u);
  auto fat = host("fsck.fat", {"-n", extractWindow(m, "/dev/" + disk + "s1", scratch / "fat.img")});
  EXPECT_TRUE(fat.ok()) << fat.out;
}

// Failures change nothing: neither machine.json nor a byte of the image.
TEST_F(PartitionDisk, FailuresLeaveTheMachineUnchanged) {
  std::string image = m.makeImage("small.img", 256 * MiB);
  std::string disk = m.attach(image);
  // Gives the failing calls a real volume to damage. Both snapshots are taken after this erase,
  // because it changes the machine and the image itself.
  ASSERT_TRUE(m.run("diskutil", {"eraseDisk", "ExFAT", "Keep", disk}).ok());
  std::string before = m.machine().dump();
  std::string bytes = macsimtest::windowDigest(m, "/dev/" + disk);
  // The three free spaces add up to 18446744073730523136 bytes, which is 2^64 + 20971520. In
  // 64-bit arithmetic that wraps to 20 MiB, and with the 10M of D it would seem to fit in 256 MiB,
  // so the sum has to be checked for overflow. The plain case asks for 40M + 400M, more than the
  // disk holds.
  const std::vector<std::vector<std::string>> failing = {
      {"partitionDisk", "disk7", "GPT", "ExFAT", "A", "10M"},                    // unknown identifier
      {"partitionDisk", disk, "GPT", "ExFAT", "A", "40M", "FAT32", "B", "400M"},  // does not fit
      // sizes whose sum wraps past 2^64 to a few MiB
      {"partitionDisk", disk, "GPT", "Free Space", "A", "9000000000000000000B", "Free Space", "B",
       "9000000000000000000B", "Free Space", "C", "446744073730523136B", "ExFAT", "D", "10M"},
      {"partitionDisk", disk, "3", "GPT", "ExFAT", "A", "40M"},                   // count does not match
      {"partitionDisk", disk, "GPT", "ExFAT", "A"},                               // triple cut short
      {"partitionDisk", disk, "GPT", "ExFAT", "A", "12Q"},                        // not a size
      {"partitionDisk", disk, "GPT", "NoSuchFS", "A", "10M"},                     // not a personality
      {"eraseDisk", "FAT32", "MUCH TOO LONG NAME", disk},                         // FAT name rule
      {"eraseDisk", "ExFAT", "X", "APM", disk},                                   // map not writable here
      {"eraseVolume", "ExFAT", "X", "disk7s1"},
      {"eraseVolume", "ExFAT"},
      {"frobnicate", disk},
  };
  for (const auto& args : failing) {
    auto r = m.run("diskutil", args);
    EXPECT_NE(r.exitStatus, 0) << args[0] << " " << args.back();
    // Compared after each call so that a failure names the command that caused it. The digest
    // after the loop covers the bytes for all of them together.
    EXPECT_EQ(m.machine().dump(), before) << args[0];
  }
  EXPECT_EQ(macsimtest::windowDigest(m, "/dev/" + disk), bytes);
}

TEST_F(PartitionDisk, RunningSystemDiskIsRefused) {
  MacsimMachine demo;  // replaces the environment of the empty machine for this test
  // The same form of eraseDisk, without a map, succeeds on an attached image above, so the refusal
  // comes from the disk and not from the arguments.
  auto r = demo.run("diskutil", {"eraseDisk", "ExFAT", "X", "disk0"});
  EXPECT_NE(r.exitStatus, 0);
  auto p = demo.run("diskutil", {"partitionDisk", "disk0", "GPT", "ExFAT", "X", "R"});
  EXPECT_NE(p.exitStatus, 0);
}

}  // namespace
