// What the system refuses, macsim refuses too, before it writes anything:
// calls a careless or hostile user could make, each checked for its exit
// status and for a machine left exactly as it was (machine.json, the bytes
// of every image, the mount folders and the scratch folder).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Helpers.h"

using vctest::MacsimMachine;

namespace {

namespace fs = std::filesystem;

// A digest of a file's bytes; holes of a sparse image are not read.
std::string fileDigest(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "missing";
  off_t size = ::lseek(fd, 0, SEEK_END);
  std::string digest = std::to_string(size) + ":", block;
  for (off_t at = ::lseek(fd, 0, SEEK_DATA); at >= 0 && at < size;) {
    off_t hole = ::lseek(fd, at, SEEK_HOLE);
    block.resize(static_cast<size_t>(hole - at));
    if (::pread(fd, block.data(), block.size(), at) != static_cast<ssize_t>(block.size())) break;
    digest += std::to_string(at) + "=" + std::to_string(std::hash<std::string>{}(block)) + ",";
    at = ::lseek(fd, hole, SEEK_DATA);
  }
  ::close(fd);
  return digest;
}

// Everything a call may change, except the call log.
std::string machineState(const MacsimMachine& m) {
  std::string state = vctest::readFile(m.path("machine.json"));
  const auto machine = m.machine();  // kept: the loop walks into it
  for (const auto& d : machine["disks"]) state += "\n" + fileDigest(m.path(d["image"].get<std::string>()));
  for (const char* folder : {"Volumes", ".scratch"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(m.path(folder), ec)) state += "\n" + e.path().string();
  }
  return state;
}

struct Call {
  std::string tool;
  std::vector<std::string> args;
  std::optional<std::string> stdinData = std::nullopt;
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `head`, then `times` partition triples made from `triple` (names numbered).
std::vector<std::string> withParts(std::vector<std::string> head, const std::vector<std::string>& triple, int times) {
  for (int i = 0; i < times; ++i) head.insert(head.end(), {triple[0], triple[1] + std::to_string(i), triple[2]});
  return head;
}

std::vector<Call> hostileCalls(const std::string& root, const std::string& spareImage) {
  const std::string json = root + "/machine.json", windata = root + "/Volumes/WINDATA";
  std::vector<Call> calls = {
      // The running system: its disk, its container, its volumes, by every name.
      {"diskutil", {"eraseVolume", "MS-DOS", "X", "disk0"}},
      {"diskutil", {"eraseVolume", "MS-DOS", "X", "/dev/rdisk0"}},
      {"diskutil", {"eraseVolume", "APFS", "X", "disk0s2"}},
      {"diskutil", {"eraseVolume", "free", "free", "disk0s2"}},
      {"diskutil", {"eraseVolume", "APFS", "X", "disk1"}},
      {"diskutil", {"eraseVolume", "APFS", "X", "disk1s1"}},
      {"diskutil", {"eraseVolume", "APFS", "X", "disk1s3"}},
      {"diskutil", {"eraseVolume", "APFS", "X", "/"}},
      {"diskutil", {"eraseDisk", "MS-DOS", "X", "disk0"}},
      {"diskutil", {"eraseDisk", "APFS", "X", "GPT", "/dev/disk0"}},
      {"diskutil", {"eraseDisk", "MS-DOS", "X", "disk1"}},
      {"diskutil", {"eraseDisk", "MS-DOS", "X", "disk1s2"}},
      {"diskutil", {"eraseDisk", "APFS", "X", "/"}},
      {"diskutil", {"partitionDisk", "disk0", "1", "GPT", "ExFAT", "A", "R"}},
      {"diskutil", {"partitionDisk", "/dev/rdisk0", "GPT", "ExFAT", "A", "R"}},
      {"diskutil", {"partitionDisk", "disk1", "1", "GPT", "ExFAT", "A", "R"}},
      {"diskutil", {"partitionDisk", "/", "1", "GPT", "ExFAT", "A", "R"}},
      {"diskutil", {"apfs", "eraseVolume", "disk1s1", "-name", "X"}},
      {"diskutil", {"apfs", "eraseVolume", "disk1s4", "-name", "X"}},
      {"diskutil", {"apfs", "deleteVolume", "disk1s2"}},
      {"diskutil", {"apfs", "deleteVolume", "disk1s5"}},
      {"diskutil", {"unmountDisk", "force", "disk0"}},
      {"diskutil", {"unmountDisk", "force", "disk1"}},
      {"diskutil", {"unmountDisk", "force", "/"}},
      {"diskutil", {"unmount", "force", "/"}},
      {"diskutil", {"eject", "disk0"}},
      {"asr", {"restore", "--source", "/", "--target", "/", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "disk1s1", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "disk1s2", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "disk1s3", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "/dev/rdisk1s1", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "disk1", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/", "--target", "disk0", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/dev/disk3s1", "--target", "/dev/disk1s2", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/dev/disk3s1", "--target", "disk0s1", "--erase", "--noprompt"}},
      {"asr", {"restore", "--source", "/dev/disk3s1", "--target", "/", "--erase", "--noprompt"}},
      // The file tools: nothing from or to outside the machine, nothing into
      // the running system or beside the machine's records.
      {"cp", {"-af", "/etc/hostname", windata + "/hostname"}},
      {"cp", {"-af", json, "/tmp/volcraft-never-written"}},
      {"cp", {"-af", json, root + "/System/Volumes/Data/machine.json"}},
      {"cp", {"-af", json, root + "/System/Volumes/Preboot/x"}},
      {"cp", {"-af", json, root + "/Volumes/../machine.copy"}},
      {"cp", {"-af", json, windata + "/../../machine.copy"}},
      {"cp", {"-af", "relative", windata + "/x"}},
      {"cp", {"--reflink=always", json, windata + "/x"}},
      {"cp", {"-af", json}},
      {"xattr", {"-r", "-d", "com.apple.quarantine", root + "/System/Volumes/Data"}},
      {"xattr", {"-d", "com.apple.quarantine", "/etc"}},
      {"xattr", {"-p", "com.apple.quarantine", "/etc/hostname"}},
      {"xattr", {"-w", "com.apple.quarantine", "x", windata}},
      // Names that are no text, or hold terminal escapes: refused before the first write.
      {"diskutil", {"eraseVolume", "MS-DOS", "AB\xff", "disk3s1"}},
      {"diskutil", {"eraseVolume", "ExFAT", "\x1b[31mRED", "disk2s3"}},
      {"diskutil", {"eraseVolume", "JHFS+", "A\tB", "disk2s3"}},
      {"diskutil", {"eraseDisk", "ExFAT", "x\x7f", "MBR", "disk3"}},
      {"diskutil", {"partitionDisk", "disk2", "2", "GPT", "ExFAT", "A", "50M", "MS-DOS", "B\xc0\x80", "R"}},
      {"diskutil", {"rename", "disk2s3", "A\x01"}},
      {"diskutil", {"rename", "disk2s3", "Caf\xe9"}},
      {"diskutil", {"apfs", "addVolume", "disk1", "APFS", "\x1b]0;x\a"}},
      {"diskutil", {"apfs", "addVolume", "disk1", "APFS", "Hinted", "-passphrase", "p", "-passphraseHint", "\xff"}},
      {"macsim", {"attach", spareImage, "--name", "\x1b[2J"}},
      // Layouts the map or a file system cannot hold: refused before the map is written.
      {"diskutil", withParts({"partitionDisk", "disk2", "128", "GPT"}, {"MS-DOS", "P", "1M"}, 128)},
      {"diskutil", withParts({"partitionDisk", "disk2", "40", "GPT"}, {"ExFAT", "E", "2M"}, 40)},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", "50M", "ExFAT", "B", "2M", "JHFS+", "C", "R"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "MS-DOS FAT16", "A", "1M", "JHFS+", "C", "R"}},
      // A passphrase with a NUL byte: crypt(3) would keep only what comes before it.
      {"diskutil", {"apfs", "addVolume", "disk1", "APFS", "Secret", "-stdinpassphrase"}, std::string("abc\0def", 7)},
      {"diskutil", {"apfs", "encryptVolume", "disk1s5", "-user", "disk", "-stdinpassphrase"}, std::string("abc\0def", 7)},
      // Identifiers and sizes the system does not take.
      {"diskutil", {"info", "disk02s02"}},
      {"diskutil", {"info", "/dev/rDISK2S2"}},
      {"diskutil", {"info", "Disk2"}},
      {"diskutil", {"eraseVolume", "ExFAT", "X", "disk2s03"}},
      {"diskutil", {"eraseVolume", "ExFAT", "X", "/dev/DISK2s3"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", "0x10M", "JHFS+", "B", "R"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", " 10M", "JHFS+", "B", "R"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", "10M ", "JHFS+", "B", "R"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", "1e1M", "JHFS+", "B", "R"}},
      {"diskutil", {"partitionDisk", "disk2", "GPT", "ExFAT", "A", "+10M", "JHFS+", "B", "R"}},
  };
  return calls;
}

TEST(HostileCalls, RefusedWithTheMachineUnchanged) {
  MacsimMachine m;
  std::string spare = m.makeImage("spare.img", 8 << 20);
  const std::string before = machineState(m);
  ASSERT_NE(before.find("Volumes/STICK"), std::string::npos);
  for (const Call& c : hostileCalls(m.root(), spare)) {
    std::string shown = c.tool;
    for (const std::string& a : c.args) shown += " '" + a + "'";
    auto r = c.tool == "macsim" ? m.macsim(c.args) : m.run(c.tool, c.args, c.stdinData);
    EXPECT_EQ(r.exitStatus, 1) << shown << "\n" << r.out << r.err;
    ASSERT_EQ(machineState(m), before) << shown << " changed the machine\n" << r.out << r.err;
  }
  // The running system is still whole and still the one booted.
  EXPECT_EQ(m.run("bless", {"--info", "--getBoot"}).out, "/dev/disk1s1\n");
}

// blkid's value of `tag` for a device window of the machine.
std::string blkid(const MacsimMachine& m, const std::string& device, const std::string& tag) {
  auto w = m.window(device);
  if (!w) return "no window";
  auto r = macsimtest::host("blkid", {"-p", "-o", "value", "-s", tag, "-O", std::to_string(w->offset), "--size",
                                      std::to_string(w->length), w->backingPath});
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A name beginning with "-" is a name to every tool on the way, never an option.
TEST(HostileCalls, NamesBeginningWithADashAreNames) {
  MacsimMachine m;
  vctest::TempDir scratch;
  struct Case {
    std::vector<std::string> args;
    std::string device, label;  // what the file system must hold afterwards
  };
  const std::vector<Case> cases = {
      {{"rename", "disk2s2", "-n"}, "/dev/disk2s2", "-N"},
      {{"rename", "disk2s3", "-V"}, "/dev/disk2s3", "-V"},
      {{"rename", "disk2s4", "--new-serial"}, "/dev/disk2s4", "--new-serial"},
      {{"rename", "disk2s4", "-v"}, "/dev/disk2s4", "-v"},
      {{"rename", "disk2s4", "-"}, "/dev/disk2s4", "-"},
      {{"eraseVolume", "ExFAT", "-L", "disk2s3"}, "/dev/disk2s3", "-L"},
      {{"eraseVolume", "MS-DOS", "-n", "disk3s1"}, "/dev/disk3s1", "-N"},
  };
  for (const Case& c : cases) {
    std::string serial = blkid(m, c.device, "UUID");
    auto r = m.run("diskutil", c.args);
    ASSERT_TRUE(r.ok()) << c.args[2] << "\n" << r.out << r.err;
    EXPECT_EQ(blkid(m, c.device, "LABEL"), c.label) << c.args[2];
    if (c.args[0] == "rename") {
      EXPECT_EQ(blkid(m, c.device, "UUID"), serial) << c.args[2];
    }
    vc::PlistValue info = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", c.device}));
    EXPECT_EQ(*info.string("VolumeName"), c.label) << c.args[2];
  }
  // The name set behind ntfslabel's back is whole in the MFT and its mirror.
  std::string ntfs = macsimtest::extractWindow(m, "/dev/disk2s4", scratch / "ntfs.img");
  ASSERT_TRUE(m.run("diskutil", {"rename", "disk2s4", "-é and more"}).ok());
  macsimtest::extractWindow(m, "/dev/disk2s4", ntfs);
  EXPECT_EQ(macsimtest::host("ntfslabel", {"--force", ntfs}).out, "-é and more\n");
  auto fix = macsimtest::host("ntfsfix", {"-n", ntfs});
  EXPECT_TRUE(fix.ok()) << fix.out << fix.err;
  EXPECT_EQ(fix.out.find("not match"), std::string::npos) << fix.out;
}

// Without the lock, concurrent changes would lose each other: no change is made.
TEST(HostileCalls, NoChangeWhenTheLockCannotBeTaken) {
  MacsimMachine m;
  fs::remove(m.path(".machine.lock"));
  fs::create_directory(m.path(".machine.lock"));
  const std::string before = machineState(m);
  for (const Call& c : std::vector<Call>{{"diskutil", {"apfs", "addVolume", "disk1", "APFS", "Extra"}},
                                         {"diskutil", {"rename", "disk2s2", "OTHER"}},
                                         {"diskutil", {"unmount", "disk3s1"}},
                                         {"macsim", {"detach", "disk3"}}}) {
    auto r = c.tool == "macsim" ? m.macsim(c.args) : m.run(c.tool, c.args);
    EXPECT_EQ(r.exitStatus, 1) << c.args[0] << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(".machine.lock"), std::string::npos) << r.err;
    ASSERT_EQ(machineState(m), before) << c.args[0];
  }
  EXPECT_TRUE(m.run("diskutil", {"list"}).ok());  // reading needs no lock
}

// A folder name too long for the host gets shortened; the volume is mounted
// where its record says.
TEST(HostileCalls, MountFoldersExistForLongNames) {
  MacsimMachine m;
  const std::string longest(255, 'a'), accents = [] {
    std::string s;
    for (int i = 0; i < 128; ++i) s += "é";  // 128 UTF-16 units, 256 bytes
    return s;
  }();
  ASSERT_TRUE(m.run("diskutil", {"apfs", "addVolume", "disk1", "APFS", longest}).ok());
  ASSERT_TRUE(m.run("diskutil", {"apfs", "addVolume", "disk1", "APFS", longest}).ok());
  ASSERT_TRUE(m.run("diskutil", {"rename", "disk2s4", accents}).ok());
  for (const std::string id : {"disk1s6", "disk1s7", "disk2s4"}) {
    vc::PlistValue info = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", id}));
    std::string point = info.string("MountPoint").value_or("");
    ASSERT_FALSE(point.empty()) << id;
    EXPECT_TRUE(fs::is_directory(point)) << id << " " << point;
    EXPECT_LE(fs::path(point).filename().string().size(), 255u);
  }
  vc::PlistValue ntfs = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", "disk2s4"}));
  EXPECT_EQ(*ntfs.string("VolumeName"), accents);
}

// An image deleted behind macsim's back is an error that names the disk, not an empty disk.
TEST(HostileCalls, DeletedImageIsAnError) {
  MacsimMachine m;
  std::string image = m.makeImage("gone.img", 8 << 20);
  std::string disk = m.attach(image);
  ASSERT_EQ(disk, "disk7");
  fs::remove(image);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"info", "-plist", "disk7"}}) {
    auto r = m.run("diskutil", args);
    EXPECT_NE(r.exitStatus, 0) << r.out;
    EXPECT_NE(r.err.find("disk7"), std::string::npos) << r.err;
  }
  ASSERT_TRUE(m.macsim({"detach", "disk7"}).ok());
  EXPECT_TRUE(m.run("diskutil", {"list"}).ok());
}

// 128 entries are what a GPT map holds; each FAT volume is named by what was written.
TEST(HostileCalls, FullGptMapAndTheFatVersionWritten) {
  MacsimMachine m(MacsimMachine::Kind::Empty);
  std::string image = m.makeImage("full.img", 600 << 20);
  std::string disk = m.attach(image);
  auto r = m.run("diskutil", withParts({"partitionDisk", disk, "GPT"}, {"JHFS+", "H", "2M"}, 126) +
                                 std::vector<std::string>{"MS-DOS", "SMALL", "1M"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find("Formatting " + disk + "s128 as MS-DOS (FAT12) with name SMALL"), std::string::npos) << r.out;
  auto listed = macsimtest::host("sgdisk", {"-p", image});
  EXPECT_NE(listed.out.find("\n 128 "), std::string::npos) << listed.out;
  EXPECT_NE(macsimtest::host("sgdisk", {"-v", image}).out.find("No problems found"), std::string::npos);
  vc::PlistValue info = macsimtest::plistOf(m.run("diskutil", {"info", "-plist", disk + "s128"}));
  EXPECT_EQ(*info.string("FilesystemUserVisibleName"), "MS-DOS (FAT12)");
}

}  // namespace
