// Healthy volumes of every file system the engines write or check, made by
// the host's mkfs tools, by the application's erase (the disk tool's
// eraseVolume on a partition of a simulated Mac, whose mkfs run carries the
// partition's place and the volume's name) and by the FAT32-to-exFAT
// conversion. Each holds files whose names have 12, 100 and 255 UTF-16
// units, ASCII and not, in the root and in folders, put there by a writer of
// that file system (mtools, exfat-fuse, ntfs-3g). Each is clean by its check
// tool, trusted by the map check, wiped in its free space, still clean, and
// every file reads back the same by an outside reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/AllocationTrust.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/ExfatFiles.h"
#include "FuncLayer/FuseMount.h"
#include "FuncLayer/LibDevOp/TwkDiskOp.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/LongNameTree.h"
#include "FuncLayer/ScopedEnv.h"
#include "FuncLayer/VolumeFixtures.h"
#include "WipeTestSupport.h"
#include "support/LoopDevice.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using FS = AllocationTrust::FileSystem;
constexpr uint64_t kMiB = 1 << 20;

// What puts the tree on the volume that fills `image`.
using Writer = std::function<void(const std::string& image, const vctest::TempDir& dir)>;

void byMtools(const std::string& image, const vctest::TempDir& dir) {
  vctest::writeTreeWithMtools(image, vctest::longNameTree(), dir.path());
}

// exfat-fuse takes block devices only; "-d" keeps it in the foreground.
// Where a loop device can be made, mounts are allowed: exfat-fuse must mount.
void byExfatFuse(const std::string& image, const vctest::TempDir& dir) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::LoopDevice loop(image, 512);
  if (loop.path().empty()) GTEST_SKIP() << "no loop device here";
  vctest::FuseMount mount({"mount.exfat-fuse", "-d", loop.path(), dir / "mnt"}, dir / "mnt");
  ASSERT_TRUE(mount.mounted()) << "exfat-fuse did not mount " << loop.path();
  vctest::writeTreeThroughMount(dir / "mnt", vctest::longNameTree());
  mount.unmount();
  ASSERT_TRUE(loop.Detach());
}

void byNtfs3g(const std::string& image, const vctest::TempDir& dir) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::FuseMount mount({"ntfs-3g", "-o", "no_detach", image, dir / "mnt"}, dir / "mnt");
  if (!mount.mounted()) GTEST_SKIP() << "ntfs-3g cannot mount here";
  vctest::writeTreeThroughMount(dir / "mnt", vctest::longNameTree());
}

// A volume of `bytes` made by `mkfs` (the image last), filled by `write`.
Writer hostMkfs(std::vector<std::string> mkfs, uint64_t bytes, Writer write) {
  return [=](const std::string& image, const vctest::TempDir& dir) {
    vctest::makeSparse(image, bytes);
    std::vector<std::string> argv = mkfs;
    argv.push_back(image);
    vctest::mustRun(argv);
    write(image, dir);
  };
}

// The application's erase of a volume ("diskutil eraseVolume FORMAT NAME
// ID") on the one partition of a 64 MiB MBR stick of a simulated Mac; the
// partition taken out into `image`, then filled by `write`.
Writer applicationErase(std::string format, Writer write) {
  return [=](const std::string& image, const vctest::TempDir& dir) {
    {
      vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
      auto m = machine.machine();
      m["system"]["extraFilesystems"] = {"NTFS"};  // the NTFS driver is installed
      machine.writeMachine(m);
      const std::string disk = machine.attach(machine.makeImage("stick.img", 64 * kMiB));
      ASSERT_FALSE(disk.empty());
      ASSERT_TRUE(TwkDiskOp().erase(disk, "FAT32", "STICK", std::string("MBR")));
      ASSERT_TRUE(TwkVolumeOp().erase(disk + "s1", format, "HEALTHY"));
      const auto window = machine.window("/dev/" + disk + "s1");
      ASSERT_TRUE(window);
      const auto partition = vctest::sfdiskTable(window->backingPath)["partitions"].at(0);
      ASSERT_EQ(partition["start"].get<uint64_t>() * 512, window->offset);
      vctest::extractRange(window->backingPath, window->offset, partition["size"].get<uint64_t>() * 512, image);
    }
    write(image, dir);
  };
}

// A FAT32 volume filled by mtools, converted to exFAT in place as the
// application converts one. The conversion wants 200 MiB free. Clusters of
// 1 KiB: a name's entries may span two, never three, which fsck.exfat
// (1.2.0) cannot read even where exfat-fuse wrote them.
void byConversion(const std::string& image, const vctest::TempDir& dir) {
  hostMkfs({"mkfs.fat", "-F", "32", "-s", "2"}, 256 * kMiB, byMtools)(image, dir);
  if (::testing::Test::HasFatalFailure()) return;
  // The converter's log goes to the home's log folder.
  std::filesystem::create_directory(dir / "home");
  vctest::ScopedEnv home("VOLCRAFT_HOME", dir / "home");
  CDiskIO read(image, nullptr), write(image, nullptr);
  ASSERT_TRUE(write.OpenForWrite());
  CDiskIOHandle from(&read), into(&write);
  CCallBackOperate bridge(nullptr, 100);
  ASSERT_EQ(Fat2ExFatConverter::Convert(&from, &into, 0, 256 * kMiB / 512, &bridge), EXFAT_SUCCESS);
}

bool checkToolPasses(FS fs, const std::string& image) {
  switch (fs) {
    case FS::Fat: return vctest::fsckFatPasses(image);
    case FS::ExFat: return vctest::fsckExfatPasses(image);
    case FS::Ntfs: return vctest::ntfsAccountingPasses(image);
    default: return false;
  }
}

struct Row {
  const char* name;
  FS fs;
  Writer make;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HealthyVolume : public ::testing::TestWithParam<Row> {};

// mtools reads FAT names of every length; sleuthkit the others.
void expectEveryFileTheSame(FS fs, const std::string& image, const char* when) {
  const auto& tree = vctest::longNameTree();
  const auto read = fs == FS::Fat ? vctest::treeByMtools(image, tree) : vctest::treeBySleuthkit(image, tree);
  for (const vctest::TreeEntry& e : tree) {
    if (e.folder) continue;
    const std::string path = vctest::utf8(e.path);
    const auto found = read.find(path);
    if (found == read.end()) {
      ADD_FAILURE() << when << ": not read: " << path;
    } else {
      EXPECT_TRUE(found->second == e.bytes) << when << ": " << path << " reads " << found->second.size() << " bytes";
    }
  }
}

TEST_P(HealthyVolume, IsCleanTrustedAndWipedWithEveryFileTheSame) {
  const Row& row = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  row.make(image, dir);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_TRUE(checkToolPasses(row.fs, image)) << "as made";
  expectEveryFileTheSame(row.fs, image, "as made");
  if (HasFailure()) return;  // the writer's slip, not the engines'

  CDiskIO io(image, nullptr);
  const AllocationTrust::Answer answer = AllocationTrust::Judge(&io, 0);
  EXPECT_EQ(answer.fileSystem, row.fs);
  EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Trusted) << answer.disagreement;

  const uint64_t bytes = std::filesystem::file_size(image);
  wipetest::FileNodes nodes(image, bytes, false, 512);
  const auto result = DiskWiper(wipetest::unguarded(nodes))
                          .Wipe("/dev/disk9", WipeMethod::onePassRandom, {}, DiskWiper::Scope::FreeSpace);
  ASSERT_TRUE(result.ok()) << result.text;
  EXPECT_GT(result.bytes, bytes / 2);
  EXPECT_TRUE(checkToolPasses(row.fs, image)) << "after the wipe";
  expectEveryFileTheSame(row.fs, image, "after the wipe");
}

INSTANTIATE_TEST_SUITE_P(
    Makers, HealthyVolume,
    ::testing::Values(Row{"FAT16_mkfs", FS::Fat, hostMkfs({"mkfs.fat", "-F", "16"}, 48 * kMiB, byMtools)},
                      Row{"FAT32_mkfs", FS::Fat, hostMkfs({"mkfs.fat", "-F", "32"}, 48 * kMiB, byMtools)},
                      Row{"FAT16_erase", FS::Fat, applicationErase("MS-DOS FAT16", byMtools)},
                      Row{"FAT32_erase", FS::Fat, applicationErase("MS-DOS FAT32", byMtools)},
                      Row{"exFAT_mkfs", FS::ExFat, hostMkfs({"mkfs.exfat"}, 48 * kMiB, byExfatFuse)},
                      Row{"exFAT_erase", FS::ExFat, applicationErase("ExFAT", byExfatFuse)},
                      Row{"exFAT_conversion", FS::ExFat, byConversion},
                      Row{"NTFS_mkfs", FS::Ntfs, hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 48 * kMiB, byNtfs3g)},
                      Row{"NTFS_erase", FS::Ntfs, applicationErase("NTFS", byNtfs3g)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
