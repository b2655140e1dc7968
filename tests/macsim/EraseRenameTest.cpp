// eraseVolume and rename on the demo machine's external disk: real bytes
// where the file system has them, neighbours left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Helpers.h"

using macsimtest::extractWindow;
using macsimtest::host;
using macsimtest::plistOf;
using macsimtest::windowDigest;
using vctest::MacsimMachine;

namespace {

class EraseRename : public ::testing::Test {
 protected:
  // Each test gets a new fixture, so one test's erases and renames never reach the next one's
  // machine.
  MacsimMachine m;
  vctest::TempDir scratch;

  // Probes the backing file at the window's offset and length, so the label comes from the bytes
  // on disk and not from what the machine recorded. The device must have a window. A volume
  // without a label gives an empty string.
  std::string blkidLabel(const std::string& device) {
    auto w = m.window(device);
    auto r = host("blkid", {"-p", "-o", "value", "-s", "LABEL", "-O", std::to_string(w->offset), "--size",
                            std::to_string(w->length), w->backingPath});
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(EraseRename, EraseVolumeLeavesNeighboursByteIdentical) {
  // 34 sectors hold the protective MBR, the GPT header and 128 entries of 128 bytes (1 + 1 + 32).
  // Like the digests below, this must be taken before the erase to have something to compare with.
  std::string table = macsimtest::windowPrefix(m, "/dev/disk2", 34 * 512);
  std::string s1 = windowDigest(m, "/dev/disk2s1"), s3 = windowDigest(m, "/dev/disk2s3"), s4 = windowDigest(m, "/dev/disk2s4");
  auto r = m.run("diskutil", {"eraseVolume", "ExFAT", "New Vol", "disk2s2"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_EQ(windowDigest(m, "/dev/disk2s1"), s1);
  EXPECT_EQ(windowDigest(m, "/dev/disk2s3"), s3);
  EXPECT_EQ(windowDigest(m, "/dev/disk2s4"), s4);
  // Only the partition type entry changes (FAT32 and exFAT share it on GPT here).
  EXPECT_EQ(macsimtest::windowPrefix(m, "/dev/disk2", 34 * 512), table);
  // The checker gets a copy of the window as a plain file, and -n keeps it from repairing what it
  // should only judge.
  auto fsck = host("fsck.exfat", {"-n", extractWindow(m, "/dev/disk2s2", scratch / "v.img")});
  EXPECT_TRUE(fsck.ok()) << fsck.out;
  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk2s2"}));
  EXPECT_EQ(*info.string("FilesystemUserVisibleName"), "ExFAT");
  EXPECT_EQ(*info.string("VolumeName"), "New Vol");
  EXPECT_EQ(*info.string("MountPoint"), m.path("Volumes/New Vol"));
}

TEST_F(EraseRename, EraseVolumeFreeRemovesOnlyThatPartition) {
  std::string s2 = windowDigest(m, "/dev/disk2s2"), s4 = windowDigest(m, "/dev/disk2s4");
  ASSERT_TRUE(m.run("diskutil", {"eraseVolume", "free", "free", "/dev/disk2s3"}).ok());
  // The partition's entry is gone, yet disk2s4 is still found under its old number below: removing
  // a partition must not renumber those after it.
  EXPECT_FALSE(m.window("/dev/disk2s3").has_value());
  EXPECT_EQ(windowDigest(m, "/dev/disk2s2"), s2);
  EXPECT_EQ(windowDigest(m, "/dev/disk2s4"), s4);
  // The window of the whole disk names the image itself, which sgdisk needs to check the map.
  auto verify = host("sgdisk", {"-v", m.window("/dev/disk2")->backingPath});
  EXPECT_NE(verify.out.find("No problems found"), std::string::npos);
  // The mount folder of the removed volume has to go with it.
  EXPECT_FALSE(std::filesystem::exists(m.path("Volumes/Photos 2024")));
}

TEST_F(EraseRename, EraseToRecordOnlyFileSystems) {
  ASSERT_TRUE(m.run("diskutil", {"eraseVolume", "JHFS+", "Mac Data", "disk2s3"}).ok());
  vc::PlistValue hfs = plistOf(m.run("diskutil", {"info", "-plist", "disk2s3"}));
  EXPECT_EQ(*hfs.string("FilesystemUserVisibleName"), "Mac OS Extended (Journaled)");
  EXPECT_EQ(*hfs.string("Content"), "Apple_HFS");
  EXPECT_EQ(*hfs.string("VolumeName"), "Mac Data");

  ASSERT_TRUE(m.run("diskutil", {"eraseVolume", "APFS", "Mac Fast", "disk2s4"}).ok());
  vc::PlistValue store = plistOf(m.run("diskutil", {"info", "-plist", "disk2s4"}));
  EXPECT_EQ(*store.string("Content"), "Apple_APFS");
  // An APFS erase gives a partition that only stores a container. The volume name is found by
  // following the reference to that container's disk and asking for its first volume.
  std::string container = *store.string("APFSContainerReference");
  vc::PlistValue volume = plistOf(m.run("diskutil", {"info", "-plist", container + "s1"}));
  EXPECT_EQ(*volume.string("VolumeName"), "Mac Fast");
  // The old NTFS signature is gone from the bytes.
  EXPECT_EQ(host("blkid", {"-p", "-O", std::to_string(m.window("/dev/disk2s4")->offset), "--size",
                           std::to_string(m.window("/dev/disk2s4")->length), m.window("/dev/disk2s4")->backingPath})
                .out.find("ntfs"),
            std::string::npos);
}

// "MS-DOS" leaves the FAT to the formatter, which picks it by size; the MBR
// type must name the FAT made (GPT's basic-data type fits them all).
TEST_F(EraseRename, MsDosGetsThePartitionTypeOfTheFatMade) {
  // 64 bits wide, because 8200 * MiB is about 8.6 billion and would overflow 32 bits.
  constexpr uint64_t MiB = 1 << 20;
  const struct {
    uint64_t diskBytes;
    uint64_t start;  // sectors; 0: the whole disk erased
    const char* fat;
    // Hexadecimal as sfdisk prints it. Type 4 is for FAT16 below 65536 sectors: 24 MiB is 49152
    // sectors, while 64 MiB is 131072 and takes type 6. The last case starts at sector 16588800,
    // beyond the 1024 * 255 * 63 = 16450560 that CHS reaches, so it needs the LBA type e.
    const char* type;
  } cases[] = {
      {4 * MiB, 0, "FAT12", "1"},
      {24 * MiB, 0, "FAT16", "4"},
      {64 * MiB, 0, "FAT16", "6"},
      {600 * MiB, 0, "FAT32", "b"},
      {8200 * MiB, 8100 * MiB / 512, "FAT16", "e"},  // ends past what CHS can address
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.diskBytes / MiB) + " MiB, " + c.fat);
    const std::string image = m.makeImage("fat" + std::to_string(n++) + ".img", c.diskBytes);
    std::string disk;
    if (c.start) {
      // Type b is wrong for the FAT16 made later, so the case passes only if eraseVolume rewrites
      // the type in the MBR.
      const std::string line = "start=" + std::to_string(c.start) + ", type=b";
      // After -c, sh takes the next argument as $0 and the one after as $1. The path and the line
      // thus reach the script as data and are never parsed as shell code.
      ASSERT_TRUE(host("sh", {"-c", "echo \"$1\" | sfdisk -q \"$0\"", image, line}).ok());
      disk = m.attach(image);
      ASSERT_FALSE(disk.empty());
      auto r = m.run("diskutil", {"eraseVolume", "MS-DOS", "STICK", disk + "s1"});
      ASSERT_TRUE(r.ok()) << r.out << r.err;
    } else {
      disk = m.attach(image);
      ASSERT_FALSE(disk.empty());
      // The image is still blank here, so eraseDisk has to write the map as well as the volume.
      auto r = m.run("diskutil", {"eraseDisk", "MS-DOS", "STICK", "MBRFormat", disk});
      ASSERT_TRUE(r.ok()) << r.out << r.err;
    }
    const auto table = nlohmann::json::parse(host("sfdisk", {"--json", image}).out);
    // Fatal on a mismatch, because the next check indexes the first partition.
    ASSERT_EQ(table["partitiontable"]["partitions"].size(), 1u);
    EXPECT_EQ(table["partitiontable"]["partitions"][0]["type"], c.type);
    const std::string volume = extractWindow(m, "/dev/" + disk + "s1", scratch / "v.img");
    EXPECT_EQ(host("blkid", {"-p", "-o", "value", "-s", "VERSION", volume}).out, std::string(c.fat) + "\n");
    auto fsck = host("fsck.fat", {"-n", volume});
    EXPECT_TRUE(fsck.ok()) << fsck.out;
    vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", disk + "s1"}));
    EXPECT_EQ(*info.string("FilesystemUserVisibleName"), std::string("MS-DOS (") + c.fat + ")");
    // The copy can be as large as the window, nearly 600 MiB in the FAT32 case, so it is not kept
    // for the next round.
    std::filesystem::remove(volume);
    ASSERT_TRUE(m.macsim({"detach", disk}).ok());
  }
}

TEST_F(EraseRename, RenameWritesTheLabelRealToolsRead) {
  ASSERT_TRUE(m.run("diskutil", {"rename", "disk2s2", "data 2"}).ok());
  EXPECT_EQ(blkidLabel("/dev/disk2s2"), "DATA 2");  // FAT labels are upper case
  ASSERT_TRUE(m.run("diskutil", {"rename", "disk2s3", "Ünïcode 'q'"}).ok());
  EXPECT_EQ(blkidLabel("/dev/disk2s3"), "Ünïcode 'q'");
  // The quotes and $HOME must arrive unchanged; a shell anywhere on the way would expand or strip
  // them.
  ASSERT_TRUE(m.run("diskutil", {"rename", "/dev/disk2s4", "Windows \"Backup\" $HOME"}).ok());
  // Given no new label, ntfslabel prints the current one.
  auto label = host("ntfslabel", {"--force", extractWindow(m, "/dev/disk2s4", scratch / "n.img")});
  EXPECT_EQ(label.out, "Windows \"Backup\" $HOME\n");

  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk2s3"}));
  EXPECT_EQ(*info.string("VolumeName"), "Ünïcode 'q'");
  // The mount folder follows the new name, and the old folder must not stay behind.
  EXPECT_EQ(*info.string("MountPoint"), m.path("Volumes/Ünïcode 'q'"));
  EXPECT_FALSE(std::filesystem::exists(m.path("Volumes/Photos 2024")));
}

TEST_F(EraseRename, RenameRefusals) {
  // The records are compared as a whole after all refusals, so a change made by any one of the
  // calls shows up.
  std::string before = m.machine().dump();
  EXPECT_NE(m.run("diskutil", {"rename", "disk2s2", "TWELVE CHARS"}).exitStatus, 0);  // FAT: 11 at most
  EXPECT_NE(m.run("diskutil", {"rename", "disk2s2", "a/b?"}).exitStatus, 0);
  EXPECT_NE(m.run("diskutil", {"rename", "disk2s3", "twelve chars"}).exitStatus, 0);  // exFAT: 11 at most
  EXPECT_NE(m.run("diskutil", {"rename", "disk0s2", "x"}).exitStatus, 0);             // no volume
  EXPECT_NE(m.run("diskutil", {"rename", "disk8s1", "x"}).exitStatus, 0);
  EXPECT_EQ(m.machine().dump(), before);
  // The records alone would not show a label written to the volume before the refusal.
  EXPECT_EQ(blkidLabel("/dev/disk2s2"), "WINDATA");
}

TEST_F(EraseRename, BytesChangedByAnotherProgramAreSeen) {
  auto w = m.window("/dev/disk3s1");
  auto r = host("fatlabel", {extractWindow(m, "/dev/disk3s1", scratch / "f.img"), "OUTSIDE"});
  ASSERT_TRUE(r.ok()) << r.err;
  // Write the changed volume back the way an engine would, through the device window.
  std::string bytes = vctest::readFile(scratch / "f.img");
  {
    // Opening with both in and out keeps the existing contents; out alone would truncate the image
    // and lose everything outside the window. The inner scope closes the stream, so the bytes are
    // flushed before diskutil looks.
    std::fstream out(w->backingPath, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(w->offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // No macsim tool made this change, so the name can only come from reading the volume again.
  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk3s1"}));
  EXPECT_EQ(*info.string("VolumeName"), "OUTSIDE");
}

}  // namespace

// An MBR entry that runs past the end of its image: the partition ends with
// the disk, and erasing it leaves the image its size.
TEST(EraseTruncatedPartition, StaysInsideTheImage) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  vctest::TempDir scratch;
  const uint64_t size = 8 << 20;
  std::string image = m.makeImage("short.img", size);
  // sfdisk first writes an entry that fits: 2048 + 4096 sectors in an image of 16384. Only its
  // sector count is then patched by hand.
  ASSERT_TRUE(host("sh", {"-c", "echo 'start=2048, size=4096, type=c' | sfdisk -q \"$0\"", image}).ok());
  std::string mbr = vctest::readFile(image).substr(0, 512);
  const uint32_t count = 100000;  // sectors: far past the image's end
  // The first MBR entry starts at byte 446 and its sector count is the 4 bytes at offset 12 within
  // it. The field is little-endian, so copying the integer as it stands relies on a little-endian
  // host.
  std::memcpy(mbr.data() + 446 + 12, &count, 4);
  {
    std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
    out.write(mbr.data(), 512);
  }
  std::string disk = m.attach(image);
  ASSERT_FALSE(disk.empty());
  // The entry claims 100000 sectors, but the record must stop at the disk's end: 8388608 - 1048576
  // = 7340032 bytes.
  EXPECT_EQ(macsimtest::partitionRecord(m, disk + "s1")["size"], size - 2048 * 512);
  auto r = m.run("diskutil", {"eraseVolume", "MS-DOS", "SHORT", disk + "s1"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  // A formatter that believed the entry would write past the end and make the file grow.
  EXPECT_EQ(std::filesystem::file_size(image), size);
  auto fsck = host("fsck.fat", {"-n", extractWindow(m, "/dev/" + disk + "s1", scratch / "v.img")});
  EXPECT_TRUE(fsck.ok()) << fsck.out;
}
