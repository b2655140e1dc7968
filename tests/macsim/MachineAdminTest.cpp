// Several tool calls at once, and the macsim commands that administer a machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Helpers.h"
#include "support/StaleBootSectorDisk.h"

using macsimtest::plistOf;
using vctest::MacsimMachine;

namespace {

TEST(MachineAdmin, ConcurrentChangesAreAllKept) {
  MacsimMachine m;
  const std::vector<std::pair<std::string, std::string>> renames = {
      {"disk2s2", "ALPHA"}, {"disk2s3", "Beta"}, {"disk2s4", "Gamma"}, {"disk3s1", "DELTA"}};
  std::vector<std::thread> threads;
  std::vector<int> status(renames.size() * 2, -1);
  for (size_t i = 0; i < renames.size(); ++i) {
    threads.emplace_back([&, i] { status[2 * i] = m.run("diskutil", {"rename", renames[i].first, renames[i].second}).exitStatus; });
    threads.emplace_back([&, i] { status[2 * i + 1] = plistOf(m.run("diskutil", {"list", "-plist"})).isDict() ? 0 : 1; });
  }
  for (auto& t : threads) t.join();
  for (int s : status) EXPECT_EQ(s, 0);
  for (const auto& [id, name] : renames) {
    EXPECT_EQ(*plistOf(m.run("diskutil", {"info", "-plist", id})).string("VolumeName"), name) << id;
  }
}

TEST(MachineAdmin, AttachShowDetach) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  EXPECT_EQ(m.run("diskutil", {"list", "-plist"}).exitStatus, 0);
  std::string image = m.makeImage("blank.img", 64 << 20);
  EXPECT_EQ(m.attach(image, true, "Test Stick"), "disk0");
  EXPECT_NE(m.macsim({"attach", image}).exitStatus, 0);  // the same image twice
  EXPECT_NE(m.macsim({"attach", m.path("nothing.img")}).exitStatus, 0);
  EXPECT_NE(m.macsim({"attach", "/proc/self/status"}).exitStatus, 0);
  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk0"}));
  EXPECT_EQ(*info.string("MediaName"), "Test Stick");
  EXPECT_EQ(*info.string("Content"), "");  // no partition map yet
  auto show = m.macsim({"show"});
  EXPECT_NE(show.out.find("/dev/disk0 (external, physical):"), std::string::npos);
  EXPECT_TRUE(m.macsim({"detach", "disk0"}).ok());
  EXPECT_TRUE(plistOf(m.run("diskutil", {"info", "-plist", "disk0"})).boolean("Error"));
  EXPECT_NE(m.macsim({"init"}).exitStatus, 0);  // a machine is there already
}

// The whole-disk entry of "diskutil list -plist" for `id`; None when absent.
vc::PlistValue wholeDiskEntry(const MacsimMachine& m, const std::string& id) {
  const vc::PlistValue list = plistOf(m.run("diskutil", {"list", "-plist"}));
  for (const vc::PlistValue& d : list.array("AllDisksAndPartitions"))
    if (d.string("DeviceIdentifier") == id) return d;
  return {};
}

// A file system's boot record at sector 0 is a whole-disk volume, as the
// system shows such a disk: no partition map, no slices.
TEST(MachineAdmin, AVolumeBootRecordAtSectorZeroIsOneWholeDiskVolume) {
  struct Case {
    const char* fs;
    std::vector<std::string> make;  // the image's path goes last
  };
  const std::vector<Case> cases = {{"msdos", {"mkfs.fat", "-F", "32", "-n", "BARE"}},
                                   // with the stand-in table over the whole volume that mkfs.fat can add
                                   {"msdos", {"mkfs.fat", "-F", "32", "--mbr=y", "-n", "BARE"}},
                                   {"exfat", {"mkfs.exfat", "-L", "BARE"}},
                                   {"ntfs", {"mkntfs", "-F", "-Q", "-q", "-L", "BARE"}}};
  MacsimMachine m(MacsimMachine::Kind::Empty);
  for (const Case& c : cases) {
    const std::string image = m.makeImage(std::string(c.fs) + std::to_string(&c - cases.data()) + ".img", 64 << 20);
    std::vector<std::string> args(c.make.begin() + 1, c.make.end());
    args.push_back(image);
    ASSERT_EQ(macsimtest::host(c.make[0], args).exitStatus, 0) << c.fs;
    const std::string id = m.attach(image);
    ASSERT_FALSE(id.empty()) << c.fs;
    vc::PlistValue entry = wholeDiskEntry(m, id);
    ASSERT_TRUE(entry.isDict()) << c.fs;
    EXPECT_TRUE(entry.array("Partitions").empty()) << c.fs;
    vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", id}));
    EXPECT_EQ(info.string("FilesystemType"), c.fs);
    EXPECT_NE(info.string("Content"), "FDisk_partition_scheme") << c.fs;
    EXPECT_NE(m.run("diskutil", {"info", "-plist", id + "s1"}).out.find("Error"), std::string::npos) << c.fs;
  }
}

// A disk partitioned after it held one whole-disk FAT32 volume keeps that
// volume's boot sector in front of its table: the table's partitions are
// what the disk holds, as the kernel and fdisk see it.
TEST(MachineAdmin, ATableBesideAnOldBootSectorIsWhatTheDiskHolds) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  const std::string image = m.makeImage("stale.img", vctest::StaleBootSectorDisk::kBytes);
  vctest::makeStaleBootSectorDisk(image);
  const std::string id = m.attach(image);
  ASSERT_FALSE(id.empty());
  const vc::PlistValue entry = wholeDiskEntry(m, id);
  ASSERT_TRUE(entry.isDict());
  ASSERT_EQ(entry.array("Partitions").size(), 1u);
  EXPECT_EQ(entry.array("Partitions")[0].string("DeviceIdentifier"), id + "s1");
  const vc::PlistValue disk = plistOf(m.run("diskutil", {"info", "-plist", id}));
  EXPECT_EQ(disk.string("Content"), "FDisk_partition_scheme");
  EXPECT_NE(disk.string("FilesystemType"), "msdos");
  const vc::PlistValue partition = plistOf(m.run("diskutil", {"info", "-plist", id + "s1"}));
  EXPECT_EQ(partition.string("FilesystemType"), "ntfs");
  EXPECT_EQ(partition.string("VolumeName"), "NEWNTFS");
}

// The stick the build encrypts with the engine's turn-on: one whole-disk
// BitLocker volume once attached as it is.
TEST(MachineAdmin, TheBuiltBitLockerStickIsOneWholeDiskVolume) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  const std::string copy = m.path("secure.img");
  std::filesystem::copy_file(std::string(VC_BIN_DIR) + "/../macsim-data/bitlocker-stick.img", copy);
  const std::string id = m.attach(copy, true, "Secure Flash Disk");
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(wholeDiskEntry(m, id).isDict());
  EXPECT_TRUE(wholeDiskEntry(m, id).array("Partitions").empty());
  EXPECT_EQ(macsimtest::windowPrefix(m, "/dev/" + id, 11).substr(3), "-FVE-FS-");
  EXPECT_NE(plistOf(m.run("diskutil", {"info", "-plist", id})).string("Content"), "FDisk_partition_scheme");
}

TEST(MachineAdmin, TheDemoHasItsThreeSticksAndTheConvertibleOneHasFoldersAndRoomToConvert) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  std::filesystem::remove(m.path("machine.json"));
  ASSERT_TRUE(m.macsim({"init", "--demo"}).ok());
  const std::string installerStick = m.diskNamed("USB 3.2 Flash Drive"), camera = m.diskNamed("USB Flash Drive"),
                    secure = m.diskNamed("Secure Flash Disk");
  ASSERT_FALSE(installerStick.empty());
  ASSERT_FALSE(camera.empty());
  ASSERT_FALSE(secure.empty());
  EXPECT_GE(m.window("/dev/" + installerStick)->length, 32'000'000'000ull);
  EXPECT_EQ(macsimtest::windowPrefix(m, "/dev/" + secure, 11).substr(3), "-FVE-FS-");
  const std::string volume = camera + "s1";
  auto probe = m.probe(volume);
  EXPECT_EQ(probe["TYPE"], "vfat");
  EXPECT_EQ(probe["LABEL"], "CAMERA");
  const auto window = m.window("/dev/" + volume);
  ASSERT_TRUE(window);
  EXPECT_GE(window->length, 512ull << 20);
  // The converter asks for 200 MiB free; a newcomer's conversion must work.
  const std::string fat = window->backingPath + "@@" + std::to_string(window->offset);
  auto mtools = [&](const std::string& line) {
    return macsimtest::host("sh", {"-c", "export MTOOLS_SKIP_CHECK=1; " + line, fat}).out;
  };
  EXPECT_NE(mtools("mdir -i \"$0\" ::DCIM/100TRIP").find("IMG_0003"), std::string::npos);
  const std::string free = mtools("mdir -i \"$0\" :: | grep 'bytes free' | tr -cd 0-9");  // "629 096 448 bytes free"
  ASSERT_FALSE(free.empty());
  EXPECT_GE(std::stoull(free), 300ull << 20);
  EXPECT_EQ(mtools("mtype -i \"$0\" '::Documents/Packing list.txt'"), "Charger, spare cards, rain coat.\n");
}

TEST(MachineAdmin, ToolsWithoutAMachineFail) {
  vctest::TempDir dir;
  ::setenv("MACSIM_ROOT", (dir / "none").c_str(), 1);
  auto r = macsimtest::host(MacsimMachine::toolsFolder() + "/diskutil", {"list"});
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_NE(r.err.find("macsim init"), std::string::npos);
  ::unsetenv("MACSIM_ROOT");
}

}  // namespace
