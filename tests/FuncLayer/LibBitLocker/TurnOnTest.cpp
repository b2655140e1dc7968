// Turning BitLocker on in place: a 256 MiB volume made by mkntfs becomes a
// BitLocker volume that independent readers open (dislocker decrypts it to
// the original bytes with the password and the recovery password, cryptsetup
// lists its protectors), and our turn-off brings the same files back. A
// volume whose bitmap may lag behind its files, or a disk that may hold a
// partition table, is refused with every byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FaultyEngine.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerTurnOn.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/VolumeFixtures.h"
#include "Platform/DeviceNodes.h"
#include "support/PartitionNodes.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::Credential;
using vctest::bitlocker::sha256File;

constexpr uint64_t kMiB = 1ull << 20;

using vctest::PartitionNodes;

// dislocker's decrypted copy of `volume` into `out`.
bool dislocker(const std::string& volume, const std::string& credential, const std::string& out) {
  const auto dis = vctest::runTool({"dislocker-file", "-q", "-V", volume, credential, "--", out});
  EXPECT_EQ(dis.status, 0) << dis.out;
  return dis.status == 0;
}

TEST(TurnOn, OthersReadTheVolumeAndTurnOffRestoresIt) {
  vctest::TempDir dir;
  const std::string original = dir / "original.img", volume = dir / "volume.img";
  // ASCII: dislocker widens each byte of a password to UTF-16 on its own.
  const std::string password = "Password 256 MiB";
  vctest::bitlocker::makeNtfsWithFiles(original, 256 * kMiB);
  vctest::copySparse(original, volume);
  const std::string expected = sha256File(original);

  std::string recovery;
  uint64_t last = 0, total = 0;
  const auto on = vctest::bitlocker::turnOn(volume, password, &recovery, {}, 0, 0, [&](uint64_t current, uint64_t all) {
    last = current, total = all;
    return true;
  });
  ASSERT_TRUE(on.finished()) << bitlocker::describe(on.error) << on.exception;
  EXPECT_EQ(last, total);
  EXPECT_EQ(vctest::readAt(volume, 3, 8), "-FVE-FS-");
  EXPECT_TRUE(std::regex_match(recovery, std::regex("([0-9]{6}-){7}[0-9]{6}"))) << recovery;

  const auto dump = vctest::runTool({"cryptsetup", "bitlkDump", volume});
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_NE(dump.out.find("VMK protected with passphrase"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("VMK protected with recovery passphrase"), std::string::npos) << dump.out;

  for (const std::string& credential : {"-u" + password, "-p" + recovery}) {
    SCOPED_TRACE(credential.substr(0, 2));
    const std::string out = dir / "dislocker.img";
    ASSERT_TRUE(dislocker(volume, credential, out));
    EXPECT_EQ(sha256File(out), expected);
    std::filesystem::remove(out);
  }

  const auto off = vctest::bitlocker::turnOff(volume, Credential{Credential::Kind::Password, password});
  ASSERT_TRUE(off.finished()) << bitlocker::describe(off.error) << off.exception;
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
  EXPECT_EQ(vctest::runTool({"ntfscat", volume, "big.bin"}).out, vctest::bitlocker::bigFile());
  EXPECT_EQ(vctest::runTool({"ntfscat", volume, "note.txt"}).out, vctest::bitlocker::noteFile());
  EXPECT_EQ(sha256File(volume), expected);
}

// Volumes Windows did not shut down fully or that are marked for a check,
// seen so by ntfs-3g where it tells, whose $Bitmap lags behind their files
// as such a volume's may: a file copied in last holds clusters the bitmap
// calls free, where the first metadata copy would go. Each is refused
// before a byte is written, with the free-space wipe's words; so is a
// volume marked clean whose bitmap lags the same way (a driver's fault),
// which only its records tell. The same volume shut down cleanly is turned
// on, and every file of dislocker's decrypted copy reads back as before.
TEST(TurnOn, AVolumeWhoseBitmapMayLagIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string volume = dir / "volume.img", late = dir / "late.bin", out = dir / "dislocker.img";
  const std::string password = "Password 64 MiB";
  vctest::writeFile(late, vctest::patternBytes(24 * kMiB, 62));
  struct Case {
    const char* what;
    std::function<void()> mark;  // empty: shut down cleanly, its bitmap current
    int probe;                   // ntfs-3g.probe --readwrite: 14 hibernated, 15 unclean; -1: not asked
    BitLockerError refusal;
  };
  const std::vector<Case> cases = {
      {"shut down cleanly", {}, 0, BitLockerError::None},
      {"hibernated", [&] { vctest::putNtfsHiberfile(volume, "HIBR"); }, 14, BitLockerError::WindowsNotShutDown},
      {"fast-started", [&] { vctest::putNtfsHiberfile(volume, "WAKE"); }, -1, BitLockerError::WindowsNotShutDown},
      {"journal with work", [&] { vctest::putNtfsRestartPages(volume, false); }, 15,
       BitLockerError::WindowsNotShutDown},
      {"check scheduled", [&] { vctest::mustRun({"ntfsfix", volume}); }, -1, BitLockerError::VolumeNotClean},
      // Marked clean, so ntfs-3g mounts it, but late.bin's clusters are free in $Bitmap.
      {"clean, a file outside its map", [] {}, 0, BitLockerError::VolumeNeedsCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::bitlocker::makeNtfsWithFiles(volume, 64 * kMiB);
    const vctest::NtfsRun bitmap = vctest::ntfsFirstRun(volume, 6);
    const std::string map = vctest::readAt(volume, bitmap.offset, bitmap.bytes);
    ASSERT_EQ(vctest::runTool({"ntfscp", "-q", volume, late, "late.bin"}).status, 0);
    // Before the mark: ntfs-3g lists no volume marked for a check.
    const std::string files = vctest::bitlocker::ntfsFilesSha256(volume);
    ASSERT_FALSE(files.empty());
    if (c.mark) {
      c.mark();
      vctest::writeAt(volume, bitmap.offset, map);
    }
    if (c.probe >= 0) {
      EXPECT_EQ(vctest::ntfs3gProbe(volume), c.probe);
    }
    const std::string before = sha256File(volume);

    const auto on = vctest::bitlocker::turnOn(volume, password);
    if (on.error != BitLockerError::None) {
      EXPECT_EQ(on.error, c.refusal) << bitlocker::describe(on.error);
      EXPECT_EQ(sha256File(volume), before) << "a byte of a refused volume changed";
      continue;
    }
    EXPECT_EQ(c.refusal, BitLockerError::None) << "turned on";
    ASSERT_TRUE(on.finished()) << on.exception;
    ASSERT_TRUE(dislocker(volume, "-u" + password, out));
    EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(out), files) << "a file reads back changed";
    std::filesystem::remove(out);
  }
  EXPECT_STREQ(bitlocker::describe(BitLockerError::WindowsNotShutDown),
               DiskWiper::CodeText(DiskWiper::kWindowsNotShutDown).c_str());
  EXPECT_STREQ(bitlocker::describe(BitLockerError::VolumeNotClean),
               DiskWiper::CodeText(DiskWiper::kVolumeNotClean).c_str());
  EXPECT_STREQ(bitlocker::describe(BitLockerError::VolumeNeedsCheck),
               DiskWiper::CodeText(DiskWiper::kVolumeNeedsCheck).c_str());
}

// A disk that held one whole-disk NTFS volume and was then partitioned by
// sfdisk, which writes only the table's bytes: sector 0 still starts that
// volume, whose bitmap calls the new FAT partition's clusters free. Taken
// for one volume, the disk would get a metadata copy over that partition;
// the turn-on refuses it and every byte stays.
TEST(TurnOn, AWholeDiskWhoseFirstSectorCouldHoldATableIsLeftUntouched) {
  vctest::TempDir dir;
  const std::string disk = dir / "disk.img";
  constexpr uint64_t kFatSector = 48 * kMiB / 512, kFatSectors = 16 * kMiB / 512;
  vctest::bitlocker::makeNtfsWithFiles(disk, 64 * kMiB);
  const std::string table = "label: dos\nstart=" + std::to_string(kFatSector) + ", type=6\n";
  ASSERT_EQ(vctest::runTool({"sfdisk", "-q", "--wipe", "never", disk}, table).status, 0);
  const auto files = vctest::makeFatVolume(disk, kFatSector, kFatSectors, 16, 4, vctest::sampleFiles(5, {5 * kMiB}));
  ASSERT_EQ(vctest::readAt(disk, 3, 8), "NTFS    ");
  ASSERT_EQ(vctest::sfdiskTable(disk)["partitions"].size(), 1u);
  const std::string before = sha256File(disk);

  const auto on = vctest::bitlocker::turnOn(disk, "Password 64 MiB");
  EXPECT_EQ(on.error, BitLockerError::PartitionedDisk) << bitlocker::describe(on.error);
  EXPECT_EQ(sha256File(disk), before) << "a byte of the disk changed";
  for (const vctest::TestFile& f : files) EXPECT_TRUE(vctest::fatFile(disk, kFatSector * 512, f.name) == f.bytes);
}

// A volume whose boot code happens to read as a table entry. Alone in an
// image it could be a disk holding a partition, and is refused untouched;
// as a partition of a disk, whose table lies outside it, it is turned on
// and every file of dislocker's decrypted copy reads back as before.
TEST(TurnOn, OnlyAWholeDiskIsAskedWhetherItCouldHoldATable) {
  vctest::TempDir dir;
  const std::string volume = dir / "volume.img", disk = dir / "disk.img", part = dir / "partition.img";
  const std::string out = dir / "dislocker.img", password = "Password 64 MiB";
  vctest::bitlocker::makeNtfsWithFiles(volume, 64 * kMiB);
  std::string entry(16, '\0');
  entry[4] = 0x07;
  vctest::putLe32(entry, 8, 2048);
  vctest::putLe32(entry, 12, 65536);
  vctest::writeAt(volume, 446, entry);
  const std::string files = vctest::bitlocker::ntfsFilesSha256(volume), before = sha256File(volume);
  ASSERT_FALSE(files.empty());

  const auto on = vctest::bitlocker::turnOn(volume, password);
  EXPECT_EQ(on.error, BitLockerError::PartitionedDisk) << bitlocker::describe(on.error);
  EXPECT_EQ(sha256File(volume), before) << "a byte of the image changed";

  vctest::makeSparse(disk, 65 * kMiB);
  vctest::embedImage(volume, disk, kMiB);
  PartitionNodes nodes(disk, kMiB, 64 * kMiB);
  bitlocker::BitLockerTurnOn partition(&nodes);
  partition.setEngineFactory(vctest::bitlocker::FaultyEngine::fast);
  ASSERT_EQ(partition.open("/dev/disk9s1"), BitLockerError::None);
  const BitLockerError prepared = partition.prepare(password);
  ASSERT_EQ(prepared, BitLockerError::None) << bitlocker::describe(prepared);
  ASSERT_EQ(partition.run(nullptr, nullptr), BitLockerError::None);
  vctest::extractRange(disk, kMiB, 64 * kMiB, part);
  ASSERT_TRUE(dislocker(part, "-u" + password, out));
  EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(out), files) << "a file reads back changed";
}

}  // namespace
