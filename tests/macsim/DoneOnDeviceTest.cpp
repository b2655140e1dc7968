// Every tool that writes a disk says done only once the device took the
// bytes, and a write the device fails fails the tool with the system's
// words. The target is a host device attached to the machine (for the
// system restore, the device under the machine's Volumes folder): a loop
// device that a second descriptor keeps open, as a disk monitor does, so no
// close of the tool's writes anything back; or one whose writes fail only
// when the kernel writes them back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "Helpers.h"
#include "support/LyingDisk.h"
#include "support/WatchedTarget.h"

using macsimtest::host;
using vctest::MacsimMachine;

namespace {

namespace fs = std::filesystem;
constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t kDiskBytes = 32 * MiB;
constexpr char kPayload[] = "the installer's payload, byte for byte";
constexpr char kRestored[] = "Restore completed successfully.";

// The first `size` bytes of `device` as a new descriptor reads them: from
// the kernel's cache, which holds whatever the tool wrote.
std::string deviceBytes(const std::string& device, uint64_t size) {
  std::string bytes(size, '\0');
  const vc::UniqueFd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
  size_t done = 0;
  while (fd && done < size) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void sfdisk(const std::string& image, const std::string& script) {
  vc::ProcessSpec spec;
  spec.program = "sfdisk";
  spec.args = {"--quiet", image};
  spec.stdinData = script;
  ASSERT_TRUE(vc::ProcessRunner::shared().run(spec).ok()) << script;
}

// An MBR whose one FAT partition, from 1 MiB on, is named `label`.
void fatPartition(const std::string& image, const std::string& label) {
  sfdisk(image, "label: dos\nstart=2048, type=0c\n");
  ASSERT_TRUE(host("mkfs.fat", {"--offset", "2048", "-n", label, image}).ok());
}

// The installer application createinstallmedia runs from, outside the machine.
std::string installerApp(const std::string& folder) {
  const std::string app = folder + "/Install macOS Test.app";
  fs::create_directories(app + "/Contents/Resources");
  fs::create_directories(app + "/Contents/SharedSupport");
  vctest::writeFile(app + "/Contents/Info.plist", "plist");
  vctest::writeFile(app + "/Contents/SharedSupport/payload", kPayload);
  fs::create_symlink(std::string(VC_BIN_DIR) + "/macsim", app + "/Contents/Resources/createinstallmedia");
  return app;
}

// A sparse target of kDiskBytes in `folder`.
std::string blankImage(const std::string& folder) {
  const std::string image = folder + "/target.img";
  vctest::writeFile(image, "");
  EXPECT_EQ(::truncate(image.c_str(), static_cast<off_t>(kDiskBytes)), 0);
  return image;
}

// One tool that writes the target disk.
struct Writer {
  const char* name;
  std::function<void(const std::string& image)> prepare;  // the target's bytes before it is attached
  // The tool on the machine whose target is `disk` and whose source disk is `source`.
  std::function<vc::ProcessResult(const MacsimMachine& m, const std::string& disk, const std::string& source)> run;
  const char* done;   // what it says once it is
  std::string wrote;  // bytes the target holds afterwards ("": a change that names nothing)
  bool intoFreeRoom;  // it writes sectors the target has never held, which a full device fails
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> table = {
      {"asr's block copy", nullptr,
       [](const MacsimMachine& m, const std::string& disk, const std::string& source) {
         return m.run("asr", {"--source", "/dev/" + source + "s1", "--target", "/dev/" + disk, "--erase", "--noprompt"});
       },
       kRestored, "SRCVOL", true},
      {"diskutil partitionDisk", nullptr,
       [](const MacsimMachine& m, const std::string& disk, const std::string&) {
         return m.run("diskutil", {"partitionDisk", disk, "MBR", "MS-DOS", "PARTA", "50%", "ExFAT", "PARTB", "R"});
       },
       "Finished partitioning", "PARTA", true},
      {"diskutil eraseDisk", nullptr,
       [](const MacsimMachine& m, const std::string& disk, const std::string&) {
         return m.run("diskutil", {"eraseDisk", "ExFAT", "WHOLE", "MBR", disk});
       },
       "Finished erase", "EXFAT   ", true},
      {"diskutil eraseVolume", [](const std::string& image) { sfdisk(image, "label: dos\nstart=2048, type=83\n"); },
       [](const MacsimMachine& m, const std::string& disk, const std::string&) {
         return m.run("diskutil", {"eraseVolume", "MS-DOS", "VOLNAME", disk + "s1"});
       },
       "Finished erase", "VOLNAME", true},
      // sfdisk's delete rewrites the table's own sector, which the device holds already.
      {"diskutil eraseVolume free",
       [](const std::string& image) { sfdisk(image, "label: dos\nstart=2048, size=8192, type=83\nstart=10240, type=83\n"); },
       [](const MacsimMachine& m, const std::string& disk, const std::string&) {
         return m.run("diskutil", {"eraseVolume", "free", "none", disk + "s2"});
       },
       "Finished erase", "", false},
      // A volume without a label: fatlabel gives it one in a folder sector the device never held.
      {"diskutil rename", [](const std::string& image) { ASSERT_TRUE(host("mkfs.fat", {image}).ok()); },
       [](const MacsimMachine& m, const std::string& disk, const std::string&) {
         return m.run("diskutil", {"rename", disk, "NEWNAME"});
       },
       "renamed to", "NEWNAME", true},
      {"createinstallmedia", [](const std::string& image) { fatPartition(image, "STICK"); },
       [](const MacsimMachine& m, const std::string&, const std::string&) {
         vc::ProcessSpec spec;
         spec.program = installerApp(m.path("apps")) + "/Contents/Resources/createinstallmedia";
         spec.args = {"--volume", m.path("Volumes/STICK"), "--nointeraction"};
         return vc::ProcessRunner::shared().run(spec);
       },
       "Install media now available", kPayload, true},
  };
  return table;
}

// The target's image, prepared as `w` wants it, in `folder`.
std::string target(const Writer& w, const std::string& folder) {
  const std::string image = blankImage(folder);
  if (w.prepare) w.prepare(image);
  return image;
}

// Right after a tool said done, before anything else closed the device:
// every byte the tool wrote is in the loop device's backing file.
void expectOnTheDevice(vctest::WatchedLoop& loop, const vc::ProcessResult& r, const std::string& done, const std::string& wrote) {
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find(done), std::string::npos) << r.out;
  const std::string written = deviceBytes(loop.path(), kDiskBytes);
  ASSERT_EQ(written.size(), kDiskBytes);
  EXPECT_TRUE(loop.backing(0, kDiskBytes) == written) << "the tool said done before the device had its bytes";
  EXPECT_NE(written.find(wrote), std::string::npos) << "the tool wrote nothing";
}

// The tool failed, saying that the disk did not take a write, in the system's words, and not done.
void expectRefused(const vc::ProcessResult& r, const std::string& done) {
  const std::string said = r.out + r.err;
  EXPECT_FALSE(r.ok()) << said;
  EXPECT_NE(said.find("the disk did not take a write: "), std::string::npos) << said;
  EXPECT_TRUE(said.find(std::strerror(EIO)) != std::string::npos || said.find(std::strerror(ENOSPC)) != std::string::npos)
      << said;
  EXPECT_EQ(said.find(done), std::string::npos) << said;
}

// `image` (prepared in a plain folder) moved onto a tmpfs then left with no
// room; its path there. A write into a sector the image never held fails
// when the kernel writes it back, as a disk fails a write its cache took.
std::string onFullRoom(const vctest::ShortOfRoom& room, const std::string& image) {
  const std::string moved = room / fs::path(image).filename().string();
  EXPECT_TRUE(host("cp", {"--sparse=always", image, moved}).ok());
  fs::remove(image);
  const vc::UniqueFd filler(::open((room / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::string block(64 << 10, 'F');
  while (::write(filler.get(), block.data(), block.size()) > 0) {
  }
  return moved;
}

// Each row on a host device that a second descriptor keeps open (Table 1),
// and each that writes fresh sectors on one left with no room (Table 2);
// `runOn` attaches the device, runs the row and detaches it again.
using RunOn = std::function<vc::ProcessResult(const Writer&, const std::string& device)>;

void onWatchedDevices(const std::vector<Writer>& rows, const RunOn& runOn) {
  for (const Writer& w : rows) {
    SCOPED_TRACE(w.name);
    vctest::TempDir folder;
    vctest::WatchedLoop loop(target(w, folder.path()), 512);
    if (!loop.ok()) GTEST_SKIP() << "no loop device";
    expectOnTheDevice(loop, runOn(w, loop.path()), w.done, w.wrote);
    EXPECT_TRUE(loop.Detach());
  }
}

void onFullDevices(const std::vector<Writer>& rows, const RunOn& runOn) {
  for (const Writer& w : rows) {
    if (!w.intoFreeRoom) continue;
    SCOPED_TRACE(w.name);
    vctest::TempDir plain;
    vctest::ShortOfRoom room(4 * MiB);
    if (!room.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
    vctest::WatchedLoop loop(onFullRoom(room, target(w, plain.path())), 512);
    if (!loop.ok()) GTEST_SKIP() << "no loop device";
    expectRefused(runOn(w, loop.path()), w.done);
    EXPECT_TRUE(loop.Detach());
  }
}

// asr's verify reads what the target disk holds. Onto a disk that takes
// the writes into one MiB but keeps its old bytes there, while another
// process keeps that MiB's pages mapped (no drop of the cache takes them),
// the restore fails, saying the copy differs; onto an honest disk with the
// same mapping it succeeds, and the target holds the source partition.
constexpr uint64_t kSourcePartition = 1 * MiB, kPartitionBytes = 7 * MiB, kKept = 2 * MiB;

std::string bytesAt(const std::string& path, uint64_t offset, uint64_t length) {
  return vctest::readFile(path).substr(offset, length);
}

void verifiesWhatTheDiskHolds(const std::string& sourceImage, const std::function<vc::ProcessResult(const std::string&)>& restore) {
  const std::string source = bytesAt(sourceImage, kSourcePartition, kPartitionBytes);
  for (const bool lies : {true, false}) {
    SCOPED_TRACE(lies ? "a disk that keeps other bytes" : "an honest disk");
    vctest::TempDir folder;
    // Bytes the copy's zeros differ from, in the kept MiB too.
    std::mt19937 random(77);
    std::string old(kDiskBytes, '\0');
    for (char& c : old) c = static_cast<char>(random());
    const std::string image = folder.path() + "/target.img";
    vctest::writeFile(image, old);
    vctest::LyingDisk disk(image, kKept, lies ? MiB : 0);
    if (!disk.ok()) GTEST_SKIP() << "no FUSE or loop device";
    const vctest::MappedPages mapped(disk.path(), kKept, MiB);
    ASSERT_TRUE(mapped.ok()) << "the pages of " << disk.path() << " cannot be mapped";
    const vc::ProcessResult r = restore(disk.path());
    const std::string held = bytesAt(image, 0, kPartitionBytes);
    if (lies) {
      EXPECT_FALSE(r.ok()) << r.out;
      EXPECT_EQ(r.out.find("successfully"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("verify failed"), std::string::npos) << r.out << r.err;
      EXPECT_NE(r.out.find("other bytes than the source"), std::string::npos) << r.out;
      EXPECT_TRUE(held.substr(kKept, MiB) == old.substr(kKept, MiB)) << "the disk took the MiB it should have kept";
    } else {
      EXPECT_TRUE(r.ok()) << r.out << r.err;
      EXPECT_NE(r.out.find(kRestored), std::string::npos) << r.out;
      EXPECT_TRUE(held == source) << "the target does not hold the source partition";
    }
  }
}

// What asr writes besides the copy is read back from the device too: an
// NTFS volume's backup boot sector at the end of a larger partition, and a
// partition type it sets. Each row restores an NTFS partition (MBR, 7 MiB)
// into partition 1 of a 16 MiB target whose kept MiB holds one such write.
struct BesidesTheCopy {
  const char* name;
  const char* table;  // the target's, as sfdisk takes it
  uint64_t kept;
  const char* refusal;
  std::function<std::string(const std::string& image)> oracle;  // on the honest disk; "" when it holds what it should
};

constexpr uint64_t kTargetBytes = 16 * MiB;
constexpr char kBasicData[] = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// An image of 8 MiB whose one MBR partition, from 1 MiB on, holds an NTFS volume of mkntfs.
std::string ntfsSource(const std::string& image) {
  sfdisk(image, "label: dos\nstart=2048, type=07\n");
  const std::string volume = image + ".ntfs";
  vctest::writeFile(volume, "");
  EXPECT_EQ(::truncate(volume.c_str(), static_cast<off_t>(7 * MiB)), 0);
  EXPECT_TRUE(host("mkntfs", {"-F", "-Q", "-q", "-L", "NTFSSRC", volume}).ok());
  EXPECT_TRUE(host("dd", {"if=" + volume, "of=" + image, "bs=1M", "seek=1", "conv=notrunc", "status=none"}).ok());
  fs::remove(volume);
  return image;
}

// Partition 1 of `image` as sfdisk reads it: its first byte and its length.
std::pair<uint64_t, uint64_t> partition1(const std::string& image) {
  const vc::ProcessResult r = host("sfdisk", {"--json", image});
  if (!r.ok()) return {0, 0};
  const nlohmann::json p = nlohmann::json::parse(r.out)["partitiontable"]["partitions"][0];
  return {p.value("start", uint64_t{0}) * 512, p.value("size", uint64_t{0}) * 512};
}

std::string ntfsfixFindsNoProblem(const std::string& image) {
  const auto [offset, length] = partition1(image);
  const std::string copy = image + ".p1";
  vctest::writeFile(copy, bytesAt(image, offset, length));
  const vc::ProcessResult r = host("ntfsfix", {"-n", copy});
  fs::remove(copy);
  return r.ok() ? std::string() : r.out + r.err;
}

std::string basicDataAndSgdiskFindsNoProblem(const std::string& image) {
  const vc::ProcessResult table = host("sfdisk", {"--json", image});
  if (!table.ok()) return table.err;
  const std::string type = nlohmann::json::parse(table.out)["partitiontable"]["partitions"][0].value("type", "");
  if (type != kBasicData) return "partition 1 has the type " + type;
  const vc::ProcessResult verify = host("sgdisk", {"-v", image});
  return verify.out.find("No problems found") != std::string::npos ? std::string() : verify.out;
}

const std::vector<BesidesTheCopy>& besidesTheCopy() {
  static const std::vector<BesidesTheCopy> rows = {
      // The partition runs to the disk's end; the kept MiB holds its last sector.
      {"the backup boot sector at the end of a larger partition", "label: dos\nstart=2048, type=07\n", kTargetBytes - MiB,
       "the volume's backup boot sector: the disk holds other bytes than were written", ntfsfixFindsNoProblem},
      // The kept MiB holds the primary GPT: sfdisk's change of the type reaches only the backup.
      {"the partition type a GPT target takes for an MBR volume",
       "label: gpt\nstart=2048, size=28672, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n", 0,
       "on the disk gives partition 1 the type", basicDataAndSgdiskFindsNoProblem},
  };
  return rows;
}

void readsBackBesidesTheCopy(const std::function<vc::ProcessResult(const std::string&)>& restore) {
  for (const BesidesTheCopy& row : besidesTheCopy()) {
    for (const bool lies : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (lies ? ", on a disk that keeps other bytes" : ", on an honest disk"));
      vctest::TempDir folder;
      const std::string image = folder.path() + "/target.img";
      vctest::writeFile(image, "");
      ASSERT_EQ(::truncate(image.c_str(), static_cast<off_t>(kTargetBytes)), 0);
      sfdisk(image, row.table);
      const std::string before = bytesAt(image, row.kept, MiB);
      vctest::LyingDisk disk(image, row.kept, lies ? MiB : 0);
      if (!disk.ok()) GTEST_SKIP() << "no FUSE or loop device";
      const vctest::MappedPages mapped(disk.path(), row.kept, MiB);
      ASSERT_TRUE(mapped.ok()) << "the pages of " << disk.path() << " cannot be mapped";
      const vc::ProcessResult r = restore(disk.path());
      if (lies) {
        EXPECT_FALSE(r.ok()) << r.out;
        EXPECT_EQ(r.out.find("successfully"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(row.refusal), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(bytesAt(image, row.kept, MiB) == before) << "the disk took the MiB it should have kept";
      } else {
        EXPECT_TRUE(r.ok()) << r.out << r.err;
        EXPECT_NE(r.out.find(kRestored), std::string::npos) << r.out;
        EXPECT_EQ(row.oracle(image), "");
      }
    }
  }
}

// asr of partition 1 of `source` into partition 1 of the target disk, run by `asr`.
Writer intoPartition1(const std::string& source,
                      std::function<vc::ProcessResult(const MacsimMachine&, const std::vector<std::string>&)> asr) {
  return {"asr into partition 1", nullptr,
          [source, asr](const MacsimMachine& m, const std::string& disk, const std::string&) {
            return asr(m, {"--source", "/dev/" + source + "s1", "--target", "/dev/" + disk + "s1", "--erase", "--noprompt"});
          },
          kRestored, "", true};
}

// A machine of root's with a source disk (an image holding a FAT volume
// named SRCVOL), to which each row attaches its target.
class DoneOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for loop devices";
    sourceImage = m.makeImage("source.img", 8 * MiB);
    fatPartition(sourceImage, "SRCVOL");
    source = m.attach(sourceImage);
    ASSERT_FALSE(source.empty());
  }

  // `w` run on the host device `device` attached to the machine.
  vc::ProcessResult runOn(const Writer& w, const std::string& device) const {
    const vc::ProcessResult attached = m.macsim({"attach", device, "--external"});
    EXPECT_TRUE(attached.ok()) << attached.err;
    const std::string disk = attached.out.substr(5, attached.out.find('\n') - 5);  // "/dev/disk4\n"
    vc::ProcessResult r = w.run(m, disk, source);
    EXPECT_TRUE(m.macsim({"detach", disk}).ok());
    return r;
  }

  MacsimMachine m{MacsimMachine::Kind::Empty};
  std::string sourceImage, source;
};

TEST_F(DoneOnDevice, WhatATargetHoldsOnceTheToolSaysDoneIsOnTheDevice) {
  onWatchedDevices(writers(), [this](const Writer& w, const std::string& device) { return runOn(w, device); });
}

TEST_F(DoneOnDevice, AWriteTheDeviceFailsFailsTheToolInTheSystemsWords) {
  onFullDevices(writers(), [this](const Writer& w, const std::string& device) { return runOn(w, device); });
}

TEST_F(DoneOnDevice, AsrVerifiesWhatTheTargetDiskHolds) {
  verifiesWhatTheDiskHolds(sourceImage, [this](const std::string& device) { return runOn(writers().front(), device); });
}

TEST_F(DoneOnDevice, AsrReadsBackWhatItWritesBesidesTheCopy) {
  const std::string ntfs = m.attach(ntfsSource(m.makeImage("ntfs.img", 8 * MiB)));
  ASSERT_FALSE(ntfs.empty());
  const Writer into = intoPartition1(ntfs, [](const MacsimMachine& mm, const std::vector<std::string>& args) {
    return mm.run("asr", args);
  });
  readsBackBesidesTheCopy([&](const std::string& device) { return runOn(into, device); });
}

// A read the device fails is told in the system's words: the rename of a
// FAT volume on a disk one MiB of whose free space cannot be read, by `run`
// (diskutil's arguments) on `device`.
void renameFailsInTheSystemsWords(const std::function<vc::ProcessResult(const std::string& device, const Writer&)>& runOn,
                                  const std::function<vc::ProcessResult(const MacsimMachine&, const std::vector<std::string>&)>& diskutil) {
  vctest::TempDir folder;
  const std::string image = blankImage(folder.path());
  ASSERT_TRUE(host("mkfs.fat", {"-n", "OLDNAME", image}).ok());
  vctest::LyingDisk disk(image, kDiskBytes / 2, MiB, vctest::LyingDisk::Fault::Unreadable);
  if (!disk.ok()) GTEST_SKIP() << "no FUSE or loop device";
  const Writer rename = {"diskutil rename", nullptr,
                         [&](const MacsimMachine& mm, const std::string& id, const std::string&) {
                           return diskutil(mm, {"rename", id, "NEWNAME"});
                         },
                         "renamed to", "", false};
  const vc::ProcessResult r = runOn(disk.path(), rename);
  EXPECT_FALSE(r.ok()) << r.out;
  EXPECT_NE(r.out.find(std::string("cannot be read: ") + std::strerror(EIO)), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("renamed to"), std::string::npos) << r.out;
  EXPECT_NE(bytesAt(image, 0, MiB).find("OLDNAME"), std::string::npos) << "the failed rename wrote the volume";
}

TEST_F(DoneOnDevice, ARenameWhoseReadTheDeviceFailsSaysTheSystemsWords) {
  renameFailsInTheSystemsWords([this](const std::string& device, const Writer& w) { return runOn(w, device); },
                               [](const MacsimMachine& mm, const std::vector<std::string>& args) { return mm.run("diskutil", args); });
}

// The raised tools, run for a user (nobody, 65534) as pkexec raises them:
// root's monitor reads and writes the host device an administrator attached
// to the user's machine, runs its tools on it, and flushes its own
// descriptor of it when the worker asks.
constexpr char kUser[] = "65534";

vc::ProcessResult raised(const MacsimMachine& m, const std::string& tool, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = std::string(VC_BIN_DIR) + "/macsim";
  spec.args = {"--machine", fs::canonical(m.root()).string(), tool};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.extraEnv = {"PKEXEC_UID=" + std::string(kUser)};
  spec.timeout = std::chrono::minutes(2);
  return vc::ProcessRunner::shared().run(spec);
}

// The installer application's package in the machine's Downloads, its
// SHA-256 in `digest`; root's installer takes it only with that digest.
std::string installerPackage(const MacsimMachine& m, std::string* digest) {
  vctest::TempDir src;
  const std::string contents = src / "Applications/Install macOS Test.app/Contents";
  fs::create_directories(contents + "/SharedSupport");
  vctest::writeFile(contents + "/Info.plist", "plist");
  vctest::writeFile(contents + "/SharedSupport/payload", kPayload);
  fs::create_directories(m.path("Downloads"));
  const std::string pkg = m.path("Downloads/Test.pkg");
  EXPECT_TRUE(host("tar", {"--format=ustar", "-cf", pkg, "-C", src.path(), "Applications"}).ok());
  ::chmod(pkg.c_str(), 0644);
  *digest = host("sha256sum", {pkg}).out.substr(0, 64);
  return pkg;
}

const std::vector<Writer>& raisedWriters() {
  static const std::vector<Writer> table = {
      {"raised asr's block copy", nullptr,
       [](const MacsimMachine& m, const std::string& disk, const std::string& source) {
         return raised(m, "asr", {"--source", "/dev/" + source + "s1", "--target", "/dev/" + disk, "--erase", "--noprompt"});
       },
       kRestored, "SRCVOL", true},
      {"raised createinstallmedia", [](const std::string& image) { fatPartition(image, "STICK"); },
       [](const MacsimMachine& m, const std::string&, const std::string&) {
         std::string digest;
         const std::string pkg = installerPackage(m, &digest);
         const vc::ProcessResult installed = raised(m, "installer", {"-pkg", pkg, "-target", "/", "-pkgDigest", "Test.pkg=" + digest});
         if (!installed.ok()) return installed;
         const std::string root = fs::canonical(m.root()).string();
         return raised(m, root + "/Applications/Install macOS Test.app/Contents/Resources/createinstallmedia",
                       {"--volume", root + "/Volumes/STICK", "--nointeraction"});
       },
       "Install media now available", kPayload, true},
  };
  return table;
}

// The user's machine, with its source disk (an image of the user's).
class RaisedDoneOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    // A folder the user can reach: TMPDIR may be private to root.
    char base[] = "/tmp/vc-done-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    base_ = base;
    ::chmod(base, 0755);
    const char* tmp = std::getenv("TMPDIR");
    const std::optional<std::string> saved = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    ::setenv("TMPDIR", base, 1);
    machine_ = std::make_unique<MacsimMachine>(MacsimMachine::Kind::Empty);
    // An empty TMPDIR is no folder: one that was not set stays unset.
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    else ::unsetenv("TMPDIR");
    root_ = fs::canonical(machine_->root()).string();
    for (fs::path p = root_; p != base_; p = p.parent_path()) ::chmod(p.c_str(), 0755);
    sourceImage_ = machine_->makeImage("source.img", 8 * MiB);
    fatPartition(sourceImage_, "SRCVOL");
    source_ = machine_->attach(sourceImage_);
    ASSERT_FALSE(source_.empty());
    ASSERT_TRUE(host("/bin/chown", {"-R", std::string(kUser) + ":" + kUser, root_}).ok());
  }
  void TearDown() override {
    machine_.reset();
    std::error_code ec;
    if (!base_.empty()) fs::remove_all(base_, ec);
  }

  // `w` on `device`, attached to the user's machine by an administrator.
  vc::ProcessResult runOn(const Writer& w, const std::string& device) const {
    const std::string macsim = std::string(VC_BIN_DIR) + "/macsim";
    const vc::ProcessResult attached = host(macsim, {"attach", device, "--external", "--name", "Target", "--root", root_});
    EXPECT_TRUE(attached.ok()) << attached.err;
    const std::string disk = attached.out.substr(5, attached.out.find('\n') - 5);
    const vc::ProcessResult r = w.run(*machine_, disk, source_);
    EXPECT_TRUE(host(macsim, {"detach", disk, "--root", root_}).ok());
    return r;
  }

  std::string base_, root_, sourceImage_, source_;
  std::unique_ptr<MacsimMachine> machine_;
};

TEST_F(RaisedDoneOnDevice, WhatRootWroteIsOnTheDeviceOnceTheToolSaysDone) {
  onWatchedDevices(raisedWriters(), [this](const Writer& w, const std::string& device) { return runOn(w, device); });
}

TEST_F(RaisedDoneOnDevice, AWriteTheDeviceFailsFailsTheToolInTheSystemsWords) {
  onFullDevices(raisedWriters(), [this](const Writer& w, const std::string& device) { return runOn(w, device); });
}

TEST_F(RaisedDoneOnDevice, AsrVerifiesWhatTheTargetDiskHolds) {
  verifiesWhatTheDiskHolds(sourceImage_, [this](const std::string& device) { return runOn(raisedWriters().front(), device); });
}

TEST_F(RaisedDoneOnDevice, AsrReadsBackWhatItWritesBesidesTheCopy) {
  const std::string ntfs = machine_->attach(ntfsSource(machine_->makeImage("ntfs.img", 8 * MiB)));
  ASSERT_FALSE(ntfs.empty());
  ASSERT_TRUE(host("/bin/chown", {"-R", std::string(kUser) + ":" + kUser, root_}).ok());
  const Writer into = intoPartition1(ntfs, [](const MacsimMachine& mm, const std::vector<std::string>& args) {
    return raised(mm, "asr", args);
  });
  readsBackBesidesTheCopy([&](const std::string& device) { return runOn(into, device); });
}

// Raised, root's monitor reads the device for the worker, and says why it could not.
TEST_F(RaisedDoneOnDevice, ARenameWhoseReadTheDeviceFailsSaysTheSystemsWords) {
  renameFailsInTheSystemsWords([this](const std::string& device, const Writer& w) { return runOn(w, device); },
                               [](const MacsimMachine& mm, const std::vector<std::string>& args) { return raised(mm, "diskutil", args); });
}

// The running system's restore copies its applications into the new system
// volume's folder: done once the file system holding that folder took them.
// Here the machine's Volumes folder is an ext2 file system on the target.
class SystemRestoreDone : public ::testing::Test {
 protected:
  static constexpr char kMarker[] = "an application of the running system";
  static constexpr uint64_t kFsBytes = 16 * MiB;

  // An ext2 file system of kFsBytes in `folder`, with room for a few files.
  static std::string ext2Image(const std::string& folder) {
    const std::string image = folder + "/volumes.img";
    vctest::writeFile(image, "");
    EXPECT_EQ(::truncate(image.c_str(), static_cast<off_t>(kFsBytes)), 0);
    EXPECT_TRUE(host("mkfs.ext2", {"-q", "-F", "-N", "64", "-m", "0", image}).ok());
    return image;
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    const std::string disk = m.attach(m.makeImage("clone.img", 700 * MiB));
    ASSERT_TRUE(m.run("diskutil", {"eraseDisk", "APFS", "Clone", disk}).ok());
    const nlohmann::json machine = m.machine();
    for (const auto& c : machine["containers"]) {
      for (const auto& v : c["volumes"]) {
        if (v["name"] == "Clone") volume = v["id"].get<std::string>();
      }
    }
    ASSERT_FALSE(volume.empty());
    fs::create_directories(m.path("Applications/Marker.app"));
    vctest::writeFile(m.path("Applications/Marker.app/marker"), kMarker);
  }

  // The restore with the machine's Volumes folder on `loop`'s file system.
  vc::ProcessResult restoreOnto(const vctest::WatchedLoop& loop) const {
    const std::string volumes = m.path("Volumes");
    if (::mount(loop.path().c_str(), volumes.c_str(), "ext2", 0, nullptr) != 0) {
      ADD_FAILURE() << "cannot mount " << loop.path() << ": " << std::strerror(errno);
      return {};
    }
    vc::ProcessResult r = m.run("asr", {"restore", "--source", "/", "--target", "/dev/" + volume, "--erase", "--noprompt"});
    // Before anything unmounts: the unmount writes the file system back.
    marked = loop.backing(0, kFsBytes).find(kMarker) != std::string::npos;
    if (::umount2(volumes.c_str(), 0) != 0) ::umount2(volumes.c_str(), MNT_DETACH);
    return r;
  }

  MacsimMachine m;
  std::string volume;
  vctest::TempDir plain;
  mutable bool marked = false;
};

TEST_F(SystemRestoreDone, TheApplicationsAreOnTheDeviceOnceTheRestoreSaysDone) {
  vctest::WatchedLoop loop(ext2Image(plain.path()), 512);
  if (!loop.ok()) GTEST_SKIP() << "no loop device";
  const vc::ProcessResult r = restoreOnto(loop);
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find(kRestored), std::string::npos) << r.out;
  EXPECT_TRUE(marked) << "the restore said done before the device had the applications";
  EXPECT_TRUE(loop.Detach());
}

TEST_F(SystemRestoreDone, AWriteTheDeviceFailsFailsTheRestoreInTheSystemsWords) {
  vctest::ShortOfRoom room(4 * MiB);
  if (!room.ok()) GTEST_SKIP() << "cannot mount a tmpfs";
  vctest::WatchedLoop loop(onFullRoom(room, ext2Image(plain.path())), 512);
  if (!loop.ok()) GTEST_SKIP() << "no loop device";
  expectRefused(restoreOnto(loop), kRestored);
  EXPECT_TRUE(loop.Detach());
}

}  // namespace
