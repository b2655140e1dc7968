// asr: block copies between partitions and the restore of the running system.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Helpers.h"

using macsimtest::host;
using macsimtest::plistOf;
using macsimtest::windowDigest;
using vctest::MacsimMachine;

namespace {

constexpr uint64_t MiB = 1 << 20;

// Every test starts with a 700 MiB disk of three new partitions. They become disk7s2 (64000000
// bytes), disk7s3 (40M) and disk7s4 (APFS, 330M), and the tests name them by these numbers.
class Asr : public ::testing::Test {
 protected:
  MacsimMachine m;
  std::string target;
  void SetUp() override {
    target = m.attach(m.makeImage("target.img", 700 * MiB));
    // The demo machine already uses disk0 to disk6. The tests write disk7 out in full, so another
    // identifier has to stop them here.
    ASSERT_EQ(target, "disk7");
    // The layout the clone engine asks for: room for each source partition.
    auto r = m.run("diskutil", {"partitionDisk", target, "GPT", "ExFAT", "tmp", "64000000B", "ExFAT", "tmp2", "40M",
                                "APFS", "tmp", "330M"});
    ASSERT_TRUE(r.ok()) << r.out;
  }
};

TEST_F(Asr, CopiesAPartitionAndSaysSo) {
  auto r = m.run("asr", {"--noprompt", "--source", "/dev/disk2s2", "--target", "/dev/disk7s2", "--erase"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find("successfully"), std::string::npos);
  EXPECT_EQ(windowDigest(m, "/dev/disk7s2"), windowDigest(m, "/dev/disk2s2"));
  // The target was formatted as ExFAT named "tmp". That it now shows the source's name and file
  // system means both are read from the copied bytes.
  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk7s2"}));
  EXPECT_EQ(*info.string("VolumeName"), "WINDATA");
  EXPECT_EQ(*info.string("FilesystemUserVisibleName"), "MS-DOS (FAT32)");
}

TEST_F(Asr, RefusesASmallerTarget) {
  // The source is the one that fits into disk7s2 in the test above; at 40M this partition is too
  // small for it. The digest covers the whole window, so a copy that started and then gave up
  // would be noticed.
  std::string before = windowDigest(m, "/dev/disk7s3");
  auto r = m.run("asr", {"--noprompt", "--source", "/dev/disk2s2", "--target", "/dev/disk7s3", "--erase"});
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(r.out.find("successfully"), std::string::npos);
  EXPECT_EQ(windowDigest(m, "/dev/disk7s3"), before);
}

TEST_F(Asr, CopiesAContainerVolumeByVolume) {
  vc::PlistValue apfs = plistOf(m.run("diskutil", {"apfs", "list", "-plist"}));
  std::vector<std::string> uuids;
  // The UUIDs keep the order of the listing; the first two belong to the system and data volumes,
  // as the names checked at the end show.
  for (const auto& v : apfs.array("Containers")[0].array("Volumes")) uuids.push_back(*v.string("APFSVolumeUUID"));
  for (size_t i = 0; i < 2; ++i) {
    std::vector<std::string> args = {"--noprompt", "--source", "/dev/disk0s2", "--target", "/dev/disk7s4"};
    // Only the first pass erases. The second adds its volume to the container the first one made,
    // and the count of 2 below shows that the earlier volume stayed.
    if (i == 0) args.push_back("--erase");
    args.insert(args.end(), {"--sourcevolumeUUID", uuids[i]});
    auto r = m.run("asr", args);
    ASSERT_TRUE(r.ok()) << r.out;
    EXPECT_NE(r.out.find("successfully"), std::string::npos);
  }
  vc::PlistValue store = plistOf(m.run("diskutil", {"info", "-plist", "disk7s4"}));
  // The new container's disk is looked up through its physical store, so the test does not depend
  // on the number that disk was given.
  vc::PlistValue list = plistOf(m.run("diskutil", {"list", "-plist", *store.string("APFSContainerReference")}));
  const auto& volumes = list.array("AllDisksAndPartitions")[0].array("APFSVolumes");
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(*volumes[0].string("VolumeName"), "Macintosh HD");
  EXPECT_EQ(*volumes[1].string("VolumeName"), "Macintosh HD - Data");
}

TEST_F(Asr, RestoreOfTheRunningSystemFollowsTheScript) {
  ASSERT_TRUE(m.run("diskutil", {"eraseDisk", "APFS", "TarnwickOsClone", "/dev/disk7"}).ok());
  nlohmann::json machine = m.machine();
  // The machine's "asr" entry scripts the run: the lines to print, the exit status and the pause
  // between lines, here 0 so that the test does not wait. The percentage repeats on purpose, with
  // a line of another form in between.
  machine["asr"] = {{"lines", {"PINF 0", "PINF 37", "stop replicate", "PINF 37", "PINF 100"}},
                    {"exitStatus", 0}, {"lineIntervalMs", 0}};
  m.writeMachine(machine);
  auto r = m.run("asr", {"restore", "--no-personalization", "--noprompt", "--source", "/", "--target",
                         "/Volumes/TarnwickOsClone", "--erase", "--verbose", "--puppetstrings"});
  ASSERT_TRUE(r.ok()) << r.out;
  // rfind with position 0 can match only at the very start, so this is a prefix test: the scripted
  // lines must come first and in order, and more output may follow.
  EXPECT_EQ(r.out.rfind("PINF 0\nPINF 37\nstop replicate\nPINF 37\nPINF 100\n", 0), 0u);
  // The target's container now holds the system's volumes, Preboot among them.
  vc::PlistValue groups = plistOf(m.run("diskutil", {"apfs", "listVolumeGroups", "-plist"}));
  // One container is the running system's own, the other the target's; the loop below reads the
  // second, at index 1.
  EXPECT_EQ(groups.array("Containers").size(), 2u);
  bool preboot = false;
  vc::PlistValue apfs = plistOf(m.run("diskutil", {"apfs", "list", "-plist"}));
  for (const auto& v : apfs.array("Containers")[1].array("Volumes")) preboot = preboot || *v.string("Name") == "Preboot";
  EXPECT_TRUE(preboot);

  // The machine is read again because the restore has changed it; writing the earlier copy back
  // would undo that. The scripted status 3 must then come out as the tool's own.
  machine = m.machine();
  machine["asr"]["exitStatus"] = 3;
  m.writeMachine(machine);
  EXPECT_EQ(m.run("asr", {"restore", "--source", "/", "--target", "/Volumes/Macintosh HD", "--erase"}).exitStatus, 3);
}

// The running system's applications reach the new system volume's folder
// with their extended attributes; the target is named by its identifier.
TEST_F(Asr, RestoreOfTheRunningSystemCopiesItsApplications) {
  ASSERT_TRUE(m.run("diskutil", {"eraseDisk", "APFS", "TarnwickOsClone", "/dev/disk7"}).ok());
  const std::string app = m.path("Applications/Editor.app/Contents");
  std::filesystem::create_directories(app);
  vctest::writeFile(app + "/Info.plist", "<plist/>");
  // The attribute sits on the bundle's folder, not on a file in it, so the copy has to carry
  // attributes for directories too. On Linux an ordinary user may set them only under the "user."
  // prefix.
  ASSERT_EQ(::setxattr(m.path("Applications/Editor.app").c_str(), "user.com.apple.quarantine", "q", 1, 0), 0);
  nlohmann::json machine = m.machine();
  machine["asr"]["lineIntervalMs"] = 0;
  m.writeMachine(machine);
  // With disk0 to disk7 taken, the container made by eraseDisk is disk8, and disk8s1 is its first
  // volume.
  auto r = m.run("asr", {"restore", "--source", "/", "--target", "/dev/disk8s1", "--erase", "--noprompt"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  // The restored volume is found under the system's name, no longer under TarnwickOsClone.
  const std::string copy = m.path("Volumes/Macintosh HD/Applications/Editor.app");
  EXPECT_EQ(vctest::readFile(copy + "/Contents/Info.plist"), "<plist/>");
  // With a size of 0, getxattr returns the length of the value without reading it, and -1 if the
  // attribute is missing; any result from 0 up means it was copied.
  EXPECT_GE(::getxattr(copy.c_str(), "user.com.apple.quarantine", nullptr, 0), 0);
}

// A restore ended by a signal half-way (its process group, as the system
// clone's stop does) leaves the machine as it was, and unlocked.
TEST_F(Asr, ARestoreEndedHalfWayChangesNothing) {
  ASSERT_TRUE(m.run("diskutil", {"eraseDisk", "APFS", "TarnwickOsClone", "/dev/disk7"}).ok());
  nlohmann::json machine = m.machine();
  // At 200 ms between lines, the 700 ms limit below ends the run after a few lines, in the middle
  // of the restore. With no pause the tool could finish first and the test would show nothing.
  machine["asr"]["lineIntervalMs"] = 200;
  m.writeMachine(machine);
  // Taken after writeMachine, so the changed interval is part of it. The raw file is compared, not
  // the parsed JSON, so even a rewrite with other formatting would fail.
  const std::string before = vctest::readFile(m.path("machine.json"));
  vc::ProcessSpec spec;
  spec.program = MacsimMachine::toolsFolder() + "/asr";
  spec.args = {"restore", "--source", "/", "--target", "/dev/disk8s1", "--erase", "--noprompt", "--puppetstrings"};
  spec.timeout = std::chrono::milliseconds(700);
  spec.killGrace = std::chrono::milliseconds(100);
  const auto r = vc::ProcessRunner::shared().run(spec);
  // These two checks show that the run was really cut short and that it had got as far as
  // reporting progress; without them an unchanged machine would prove little.
  EXPECT_TRUE(r.timedOut);
  EXPECT_NE(r.out.find("PINF"), std::string::npos);
  EXPECT_EQ(vctest::readFile(m.path("machine.json")), before);
  EXPECT_TRUE(m.run("diskutil", {"apfs", "list"}).ok()) << "the machine is not left locked";
}

// ---- between table kinds ----------------------------------------------------
//
// A volume restored into a partition of the other table kind gets the type
// that kind has for its file system, as sfdisk reads it off the image; one
// whose file system has none there is refused before anything is written.
// Within one kind the partition keeps the source's own type.

constexpr char kBasicData[] = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
// The GPT targets start with this type, which differs from the kBasicData expected afterwards, so
// a restore that leaves the type alone fails.
constexpr char kLinuxData[] = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
// That is 81920 and 114688 sectors. Starting at 1 MiB, the source partition ends at 41 MiB of a 48
// MiB image and the target at 57 MiB of 64 MiB, which leaves room for the second GPT at the end.
constexpr uint64_t kSourceSectors = 40 * MiB / 512, kTargetSectors = 56 * MiB / 512;

// One partition from 1 MiB on, of `sectors`, in a table of sfdisk's `label`.
void onePartition(const std::string& image, const std::string& label, uint64_t sectors, const std::string& type) {
  vc::ProcessSpec spec;
  spec.program = "sfdisk";
  spec.args = {"--quiet", image};
  // Sector 2048 times 512 bytes is 1 MiB, the same place where the two volume makers below write;
  // the three have to change together.
  spec.stdinData = "label: " + label + "\nstart=2048, size=" + std::to_string(sectors) + ", type=" + type + "\n";
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  ASSERT_TRUE(r.ok()) << r.err;
}

// mkfs.fat takes the offset in sectors but the size in blocks of 1024 bytes, hence the halving:
// 81920 sectors are 40960 blocks. One sector per cluster gives about 80000 clusters, above the
// 65525 that FAT32 needs.
void fat32At1MiB(const std::string& image, uint64_t sectors) {
  ASSERT_TRUE(host("mkfs.fat", {"-F", "32", "-s", "1", "-n", "SRCFAT", "--offset", "2048", image,
                                std::to_string(sectors / 2)}).ok());
}

// The volume is built in a file of its own and then copied to 1 MiB into the image. conv=notrunc
// matters: without it dd would cut the image off behind the volume.
void ntfsAt1MiB(const std::string& image, uint64_t sectors) {
  const std::string volume = image + ".ntfs";
  vctest::writeFile(volume, "");
  ASSERT_EQ(::truncate(volume.c_str(), static_cast<off_t>(sectors * 512)), 0);
  ASSERT_TRUE(host("mkntfs", {"-F", "-Q", "-q", "-L", "SRCNTFS", volume}).ok());
  ASSERT_TRUE(host("dd", {"if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}).ok());
  std::filesystem::remove(volume);
}

// The type sfdisk reads for partition 1 ("c", or a GPT type GUID).
std::string typeOnImage(const std::string& image) {
  const vc::ProcessResult r = host("sfdisk", {"--json", image});
  // The error text equals none of the expected types, so the caller's comparison fails and prints
  // the reason.
  if (!r.ok()) return "sfdisk: " + r.err;
  return nlohmann::json::parse(r.out)["partitiontable"]["partitions"][0].value("type", std::string());
}

// The check tool's verdict on the volume in `device`'s window; "" when clean.
std::string checked(const MacsimMachine& m, const std::string& device, bool ntfs) {
  // The tool sees only a copy of the window, and -n keeps it from repairing anything, so a damaged
  // volume is reported as it was found.
  const std::string copy = macsimtest::extractWindow(m, device, m.path("volume.copy"));
  const vc::ProcessResult r = ntfs ? host("ntfsfix", {"-n", copy}) : host("fsck.fat", {"-n", copy});
  std::filesystem::remove(copy);
  return r.ok() ? std::string() : r.out + r.err;
}

// A disk that is one FAT32 volume, without a table.
void bareFat32(const std::string& image, uint64_t) {
  // Without a size, mkfs.fat fills the whole image, so the sector count is not used; the parameter
  // is there to match KindRow's makeVolume.
  ASSERT_TRUE(host("mkfs.fat", {"-F", "32", "-s", "1", "-n", "SRCFAT", image}).ok());
}

// One restore: how the source is built, what the target partition is before, and the type it must
// have after. The types are written as sfdisk prints them, a hex number for "dos" and a GUID for
// "gpt".
struct KindRow {
  const char* name;
  const char* sourceLabel;  // nullptr: the source is a disk without a table
  std::string sourceType;
  void (*makeVolume)(const std::string& image, uint64_t sectors);  // nullptr: no file system
  bool ntfs;
  const char* targetLabel;
  std::string targetType;  // before the restore
  std::string restored;    // after it; "": refused
};

TEST(AsrBetweenTableKinds, TheTargetPartitionGetsItsKindsTypeForTheFileSystem) {
  // In the first row a FAT32 volume of type kBasicData goes into an MBR partition of type 83,
  // which must become c. In the fifth both tables are MBR, so the source's b stays b although a
  // change of kind would give c.
  const std::vector<KindRow> rows = {
      {"FAT32 from GPT into MBR", "gpt", kBasicData, fat32At1MiB, false, "dos", "83", "c"},
      {"NTFS from GPT into MBR", "gpt", kBasicData, ntfsAt1MiB, true, "dos", "83", "7"},
      {"FAT32 from MBR into GPT", "dos", "c", fat32At1MiB, false, "gpt", kLinuxData, kBasicData},
      {"NTFS from MBR into GPT", "dos", "7", ntfsAt1MiB, true, "gpt", kLinuxData, kBasicData},
      {"FAT32 within MBR keeps the source's type", "dos", "b", fat32At1MiB, false, "dos", "83", "b"},
      {"no file system from GPT into MBR", "gpt", kBasicData, nullptr, false, "dos", "83", ""},
      {"a FAT32 disk without a table into MBR", nullptr, "", bareFat32, false, "dos", "7", "c"},
      {"a FAT32 disk without a table into GPT", nullptr, "", bareFat32, false, "gpt", kLinuxData, kBasicData},
  };
  for (const KindRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new empty machine for each row keeps disks and identifiers of earlier rows out of the way.
    MacsimMachine m(MacsimMachine::Kind::Empty);
    // A source without a table is exactly as large as its volume; one with a table needs space
    // before and behind the partition.
    const std::string sourceImage = m.makeImage("source.img", row.sourceLabel ? 48 * MiB : kSourceSectors * 512);
    const std::string targetImage = m.makeImage("target.img", 64 * MiB);
    // The table is written first and the volume second, and both are in place before the image is
    // attached.
    if (row.sourceLabel) onePartition(sourceImage, row.sourceLabel, kSourceSectors, row.sourceType);
    if (row.makeVolume) row.makeVolume(sourceImage, kSourceSectors);
    onePartition(targetImage, row.targetLabel, kTargetSectors, row.targetType);
    const std::string source = m.attach(sourceImage), target = m.attach(targetImage);
    ASSERT_FALSE(source.empty() || target.empty());
    const std::string before = vctest::readFile(targetImage);

    // A source without a table has no partition to name, so the whole disk is given instead of its
    // s1.
    const vc::ProcessResult r =
        m.run("asr", {"--source", "/dev/" + source + (row.sourceLabel ? "s1" : ""), "--target", "/dev/" + target + "s1",
                      "--erase", "--noprompt"});
    if (row.restored.empty()) {
      EXPECT_FALSE(r.ok()) << r.out;
      EXPECT_NE(r.out.find("has no partition type for"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("successfully"), std::string::npos) << r.out;
      // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 64 MiB images on failure.
      EXPECT_TRUE(vctest::readFile(targetImage) == before) << "a refused restore wrote the target";
      continue;
    }
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("Restore completed successfully."), std::string::npos) << r.out;
    // Read from the image by sfdisk, so it is the table on the disk that counts, not what the
    // machine reports about it.
    EXPECT_EQ(typeOnImage(targetImage), row.restored);
    EXPECT_EQ(checked(m, "/dev/" + target + "s1", row.ntfs), "");
  }
}

}  // namespace
