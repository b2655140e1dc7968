// Healthy volumes of every file system the engines write or check, made by
// the host's mkfs tools, by the application's erase (the disk tool's
// eraseVolume on a partition of a simulated Mac, whose mkfs run carries the
// partition's place and the volume's name) and by the FAT32-to-exFAT
// conversion. Each holds files whose names have 12, 100 and 255 UTF-16
// units, ASCII and not, in the root and in folders, put there by a writer of
// that file system (mtools, exfat-fuse, ntfs-3g). NTFS also comes in the
// shapes ntfs-3g leaves that Windows volumes have too: a root folder so full
// that its index root moved to an extension record, a hiberfil.sys that is
// sparse, compressed or zeros, clusters of 128 KiB to 2 MiB. Each is clean by
// its check tool, trusted by the map check, wiped in its free space, still
// clean, and every file reads back the same by an outside reader; then
// copied by its used clusters onto a larger disk, and an NTFS one grown into
// a larger partition, every file still the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/LibDiskClone/NtfsGrower.h"
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"
#include "FuncLayer/Task/CTaskProgress.h"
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
#include "support/PartitionNodes.h"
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

// ntfs-3g serving the volume, for `write` to fill.
void throughNtfs3g(const std::string& image, const vctest::TempDir& dir,
                   const std::function<void(const std::string& at)>& write) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::FuseMount mount({"ntfs-3g", "-o", "no_detach,compression", image, dir / "mnt"}, dir / "mnt");
  if (!mount.mounted()) GTEST_SKIP() << "ntfs-3g cannot mount here";
  write(dir / "mnt");
}

void byNtfs3g(const std::string& image, const vctest::TempDir& dir) {
  throughNtfs3g(image, dir, [](const std::string& at) { vctest::writeTreeThroughMount(at, vctest::longNameTree()); });
}

// The tree and `extra`, `before` run first (on the mount's folder).
Writer byNtfs3gWith(std::vector<vctest::TreeEntry> extra,
                    std::function<void(const std::string& at)> before = [](const std::string&) {}) {
  return [=](const std::string& image, const vctest::TempDir& dir) {
    throughNtfs3g(image, dir, [&](const std::string& at) {
      before(at);
      vctest::writeTreeThroughMount(at, vctest::longNameTree());
      vctest::writeTreeThroughMount(at, extra);
    });
  };
}

vctest::TreeEntry fileOf(const std::string& name, std::string bytes) {
  return {std::u16string(name.begin(), name.end()), false, std::move(bytes)};
}

// So many names in the root that ntfs-3g moves its index root out of record 5.
std::vector<vctest::TreeEntry> photosInTheRoot() {
  std::vector<vctest::TreeEntry> photos;
  for (int i = 0; i < 800; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "photo-%06d-taken-on-holiday-2024.jpg", i);
    photos.push_back(fileOf(name, vctest::patternBytes(i % 50 ? 200 : 20000, 1000 + i)));
  }
  return photos;
}

// Compressible text, then bytes that are not.
std::string compressible(const std::string& start, size_t size) {
  std::string text = start;
  while (text.size() < size * 2 / 3) text += "the volume was shut down fully, line " + std::to_string(text.size()) + "\n";
  text.resize(size * 2 / 3);
  return text + vctest::patternBytes(size - text.size(), 77);
}

// The root folder compressed: its new files are compressed too.
void compressRoot(const std::string& at) {
  const unsigned char be[4] = {0, 0, 0x08, 0x10};
  ASSERT_EQ(::setxattr(at.c_str(), "system.ntfs_attrib_be", be, 4, 0), 0);
}

// hiberfil.sys of 100 KB behind a hole of 1 MiB.
const std::string& sparseHiberfile() {
  static const std::string bytes = std::string(1 << 20, '\0') + vctest::patternBytes(100000, 78);
  return bytes;
}

void writeSparseHiberfile(const std::string& at) {
  const int fd = ::open((at + "/hiberfil.sys").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string tail = sparseHiberfile().substr(1 << 20);
  EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), 1 << 20), static_cast<ssize_t>(tail.size()));
  EXPECT_EQ(::close(fd), 0);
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
  std::vector<vctest::TreeEntry> extra = {};  // files beside the tree
  // What the volume must show as made, the shape's own oracle.
  std::function<void(const std::string& image)> shows = [](const std::string&) {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HealthyVolume : public ::testing::TestWithParam<Row> {};

// The files of `tree` as ntfs-3g reads them, mounted read-only.
std::map<std::string, std::string> treeByNtfs3g(const std::string& image, const std::vector<vctest::TreeEntry>& tree) {
  std::map<std::string, std::string> files;
  vctest::TempDir dir;
  vctest::FuseMount mount({"ntfs-3g", "-o", "ro,no_detach", image, dir / "mnt"}, dir / "mnt");
  EXPECT_TRUE(mount.mounted());
  for (const vctest::TreeEntry& e : tree) {
    const std::string path = vctest::utf8(e.path);
    std::ifstream in(dir / "mnt" + "/" + path, std::ios::binary);
    if (!e.folder && in) files[path] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// mtools reads FAT names of every length; sleuthkit the others, but for
// NTFS clusters above 64 KiB, which only ntfs-3g reads. The many files
// beside the tree are read by ntfs-3g in one go.
void expectEveryFileTheSame(const Row& row, const std::string& image, const char* when) {
  const std::vector<vctest::TreeEntry>& tree = vctest::longNameTree();
  auto read = row.fs == FS::Fat                                                  ? vctest::treeByMtools(image, tree)
              : row.fs == FS::Ntfs && vctest::ntfsClusterBytes(image) > 65536 ? treeByNtfs3g(image, tree)
                                                                               : vctest::treeBySleuthkit(image, tree);
  if (!row.extra.empty()) read.merge(treeByNtfs3g(image, row.extra));
  std::vector<vctest::TreeEntry> all = tree;
  all.insert(all.end(), row.extra.begin(), row.extra.end());
  for (const vctest::TreeEntry& e : all) {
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

// The used-cluster copy of the whole-disk volume onto a disk twice its size.
void expectCopiedWhole(const Row& row, const std::string& image, const vctest::TempDir& dir) {
  const std::string target = dir / "copy.img", volume = dir / "copied-volume.img";
  const uint64_t bytes = std::filesystem::file_size(image);
  vctest::makeSparse(target, 2 * bytes);
  CTaskProgress progress(100);
  CCopyDiskPendingOperation copy(&progress, nullptr);
  ASSERT_TRUE(copy.ExecuteTask(image, target, false));
  vctest::extractRange(target, 0, bytes, volume);
  EXPECT_TRUE(checkToolPasses(row.fs, volume)) << "the copy";
  expectEveryFileTheSame(row, volume, "the copy");
}

// As the clone grows a volume it trusts: in a partition 32 MiB larger.
void expectGrown(const Row& row, const std::string& image, const vctest::TempDir& dir) {
  const std::string disk = dir / "grow.img", grown = dir / "grown.img";
  const uint64_t bytes = std::filesystem::file_size(image), partition = bytes + 32 * kMiB;
  vctest::makeSparse(disk, kMiB + partition);
  vctest::embedImage(image, disk, kMiB);
  vctest::PartitionNodes nodes(disk, kMiB, partition);
  NtfsGrower grower(&nodes, vc::ProcessRunner::shared());
  if (!grower.Available()) return;  // no FUSE window here: the clone keeps the size
  std::string why;
  ASSERT_TRUE(grower.Grow(vctest::PartitionNodes::kPath, nullptr, &why)) << why;
  vctest::extractRange(disk, kMiB, partition, grown);
  EXPECT_GT(vctest::ntfsClusterCount(grown) * vctest::ntfsClusterBytes(grown), bytes + 16 * kMiB) << "not grown";
  EXPECT_TRUE(checkToolPasses(row.fs, grown)) << "grown";
  expectEveryFileTheSame(row, grown, "grown");
}

TEST_P(HealthyVolume, IsCleanTrustedAndWipedWithEveryFileTheSame) {
  const Row& row = GetParam();
  vctest::TempDir dir;
  const std::string image = dir / "volume.img";
  row.make(image, dir);
  if (HasFatalFailure() || IsSkipped()) return;
  row.shows(image);
  ASSERT_TRUE(checkToolPasses(row.fs, image)) << "as made";
  if (row.fs == FS::Ntfs) ASSERT_EQ(vctest::ntfs3gProbe(image), 0) << "ntfs-3g would not mount it for writing";
  expectEveryFileTheSame(row, image, "as made");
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
  EXPECT_GT(result.bytes, bytes / 3);
  EXPECT_TRUE(checkToolPasses(row.fs, image)) << "after the wipe";
  expectEveryFileTheSame(row, image, "after the wipe");

  expectCopiedWhole(row, image, dir);
  if (row.fs == FS::Ntfs) expectGrown(row, image, dir);
}

// ntfsinfo's word on where an attribute of a file lives, and its flags.
std::string ntfsinfo(const std::string& image, const std::vector<std::string>& select) {
  std::vector<std::string> argv = {"ntfsinfo", "-v"};
  argv.insert(argv.end(), select.begin(), select.end());
  argv.push_back(image);
  return vctest::runToolStdout(argv).out;
}

void indexRootOutsideRecord5(const std::string& image) {
  std::smatch m;
  const std::string info = ntfsinfo(image, {"-i", "5"});
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(attribute \$INDEX_ROOT \(0x90\) from mft record (\d+))")));
  EXPECT_NE(m[1].str(), "5") << "the root's index root is still in its base record";
}

std::function<void(const std::string&)> hiberfileShows(const char* mark) {
  return [mark](const std::string& image) {
    EXPECT_NE(ntfsinfo(image, {"-F", "hiberfil.sys"}).find(mark), std::string::npos) << "hiberfil.sys is not " << mark;
  };
}

Row clusterRow(const char* name, const char* bytes) {
  return {name, FS::Ntfs, hostMkfs({"mkntfs", "-F", "-Q", "-q", "-c", bytes}, 128 * kMiB, byNtfs3g), {},
          [bytes](const std::string& image) { EXPECT_EQ(vctest::ntfsClusterBytes(image), std::stoull(bytes)); }};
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
                      Row{"NTFS_erase", FS::Ntfs, applicationErase("NTFS", byNtfs3g)},
                      Row{"NTFS_rootIndexInAnExtensionRecord", FS::Ntfs,
                          hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 64 * kMiB, byNtfs3gWith(photosInTheRoot())),
                          photosInTheRoot(), indexRootOutsideRecord5},
                      Row{"NTFS_hiberfileSparse", FS::Ntfs,
                          hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 48 * kMiB, byNtfs3gWith({}, writeSparseHiberfile)),
                          {fileOf("hiberfil.sys", sparseHiberfile())}, hiberfileShows("SPARSE")},
                      Row{"NTFS_hiberfileCompressed", FS::Ntfs,
                          hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 48 * kMiB,
                                   byNtfs3gWith({fileOf("hiberfil.sys", compressible("PAGE", 100000))}, compressRoot)),
                          {fileOf("hiberfil.sys", compressible("PAGE", 100000))}, hiberfileShows("COMPRESSED")},
                      Row{"NTFS_hiberfileRandomCompressed", FS::Ntfs,
                          hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 48 * kMiB,
                                   byNtfs3gWith({fileOf("hiberfil.sys", vctest::patternBytes(100000, 79))}, compressRoot)),
                          {fileOf("hiberfil.sys", vctest::patternBytes(100000, 79))}, hiberfileShows("COMPRESSED")},
                      Row{"NTFS_hiberfileZeros", FS::Ntfs,
                          hostMkfs({"mkntfs", "-F", "-Q", "-q"}, 48 * kMiB,
                                   byNtfs3gWith({fileOf("hiberfil.sys", std::string(256 << 10, '\0'))})),
                          {fileOf("hiberfil.sys", std::string(256 << 10, '\0'))}},
                      clusterRow("NTFS_cluster128K", "131072"), clusterRow("NTFS_cluster256K", "262144"),
                      clusterRow("NTFS_cluster512K", "524288"), clusterRow("NTFS_cluster1M", "1048576"),
                      clusterRow("NTFS_cluster2M", "2097152")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
