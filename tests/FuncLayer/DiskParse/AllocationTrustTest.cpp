// Whether a clean volume's map is trusted depends on its records: volumes
// made by their own tools are trusted however their files are laid out, and
// the same volumes with a file whose clusters the map calls free are not,
// where the check tools (ntfsclone's cluster accounting, fsck.fat,
// fsck.exfat) find the same damage.
#include "FuncLayer/DiskParse/AllocationTrust.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/BlockSource.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/ExfatFiles.h"
#include "FuncLayer/FuseMount.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

using vctest::ExfatChain;
using vctest::FatChainDamage;
constexpr uint64_t kMiB = 1 << 20;

AllocationTrust::Answer judge(const std::string& image) {
  CDiskIO io(image, nullptr);
  return AllocationTrust::Judge(&io, 0);
}

// The check tool's word on the volume that fills `image`.
bool checkToolPasses(AllocationTrust::FileSystem fs, const std::string& image) {
  switch (fs) {
    case AllocationTrust::FileSystem::Ntfs: return vctest::ntfsAccountingPasses(image);
    case AllocationTrust::FileSystem::Fat: return vctest::fsckFatPasses(image);
    case AllocationTrust::FileSystem::ExFat: return vctest::fsckExfatPasses(image);
    default: return false;
  }
}

void makeFat(const std::string& image, int bits) {
  vctest::makeSparse(image, 48 * kMiB);
  vctest::mustRun({"mkfs.fat", "-F", std::to_string(bits), image});
  vctest::TempDir files;
  vctest::writeFile(files / "big.bin", vctest::patternBytes(300000, 1));
  vctest::writeFile(files / "empty.bin", "");
  vctest::writeFile(files / "A long file name.txt", vctest::patternBytes(5000, 2));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"mlabel", "-i", image, "::TRUSTME"},
           {"mcopy", "-i", image, files / "big.bin", "::gone.bin"},
           {"mmd", "-i", image, "::d"},
           {"mmd", "-i", image, "::d/e"},
           {"mcopy", "-i", image, files / "A long file name.txt", "::d/e/"},
           {"mcopy", "-i", image, files / "big.bin", "::big.bin"},
           {"mcopy", "-i", image, files / "empty.bin", "::d/empty.bin"},
           {"mdel", "-i", image, "::gone.bin"}})
    vctest::mustMtool(args);
}

void makeExfat(const std::string& image) {
  vctest::makeSparse(image, 48 * kMiB);
  vctest::mustRun({"mkfs.exfat", image});
  vctest::addExfatFile(image, "whole.bin", vctest::patternBytes(200000, 3), ExfatChain::Contiguous);
  vctest::addExfatFile(image, "chained.bin", vctest::patternBytes(70000, 4), ExfatChain::Chained);
  vctest::addExfatFile(image, "split.bin", vctest::patternBytes(90000, 5), ExfatChain::Fragmented);
  vctest::addExfatFile(image, "empty.bin", "", ExfatChain::Chained);
  // A name entry holds characters where a stream holds its clusters.
  vctest::addExfatFile(image, "holiday2024.txt", vctest::patternBytes(5000, 6), ExfatChain::Chained);
}

// Files f0.bin (3 MiB), a resident f1.bin and f2.bin (70000 bytes).
void makeNtfs(const std::string& image) {
  vctest::makeNtfsVolume(image, 40 * kMiB, 4096, vctest::sampleFiles(6, {3 * kMiB, 100, 70000}));
}

void makeNtfs4k(const std::string& image) {
  vctest::makeSparse(image, 40 * kMiB);
  vctest::mustRun({"mkntfs", "-F", "-Q", "-q", "-s", "4096", image});
  vctest::TempDir files;
  vctest::writeFile(files / "f0.bin", vctest::patternBytes(3 * kMiB, 6));
  vctest::mustRun({"ntfscp", "-q", image, files / "f0.bin", "f0.bin"});
}

struct Layout {
  const char* what;
  AllocationTrust::FileSystem fs;
  std::function<void(const std::string&)> make;
};

const std::vector<Layout>& layouts() {
  using FS = AllocationTrust::FileSystem;
  static const std::vector<Layout> all = {
      {"NTFS, fragmented $MFT, a resident file", FS::Ntfs, [](const std::string& i) { makeNtfs(i); }},
      {"NTFS of 4096-byte sectors", FS::Ntfs, makeNtfs4k},
      {"FAT16, folders, long names, an empty file", FS::Fat, [](const std::string& i) { makeFat(i, 16); }},
      {"FAT32", FS::Fat, [](const std::string& i) { makeFat(i, 32); }},
      {"exFAT, contiguous, chained and split files, a long name", FS::ExFat, makeExfat},
  };
  return all;
}

TEST(AllocationTrust, HealthyVolumesAreTrusted) {
  for (const Layout& l : layouts()) {
    SCOPED_TRACE(l.what);
    vctest::TempDir dir;
    const std::string image = dir / "volume.img";
    l.make(image);
    ASSERT_TRUE(checkToolPasses(l.fs, image));
    const AllocationTrust::Answer answer = judge(image);
    EXPECT_EQ(answer.fileSystem, l.fs);
    EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Trusted);
  }
}

// hiberfil.sys as ntfs-3g judges it (ntfs-3g.probe --readwrite: 14, it
// will not write the volume; 0, it will): shorter than the 4096 bytes of a
// hibernation header, whatever it holds, or beginning with "hibr", the map
// is not trusted, and the answer says what was found; a whole header of
// zeros, of a restart signature or of data is trusted.
TEST(AllocationTrust, AHibernationFileIsJudgedAsNtfs3gJudgesIt) {
  vctest::TempDir dir;
  const std::string base = dir / "base.img", image = dir / "volume.img";
  makeNtfs(base);
  struct Row {
    const char* what;
    std::string start;  // zeros after it, up to `size`
    size_t size;
    int probe;
    const char* found;  // what the answer says, when it refuses
  };
  const std::string data = vctest::patternBytes(4096, 7);
  const std::vector<Row> rows = {
      {"empty", "", 0, 14, "holds 0 bytes"},
      {"3 bytes of text", "abc", 3, 14, "holds 3 bytes"},
      {"3 zeros", "", 3, 14, "holds 3 bytes"},
      {"4 bytes, a restart signature", "RSTR", 4, 14, "holds 4 bytes"},
      {"100 bytes of data", data, 100, 14, "holds 100 bytes"},
      {"100 bytes, a restart signature", "RSTR", 100, 14, "holds 100 bytes"},
      {"100 bytes, a hibernation signature", "hibr", 100, 14, "hiberfil.sys"},
      {"4095 bytes of data", data, 4095, 14, "holds 4095 bytes"},
      {"4095 zeros", "", 4095, 14, "holds 4095 bytes"},
      {"a header of zeros", "", 4096, 0, nullptr},
      {"a header with a restart signature", "RSTR", 4096, 0, nullptr},
      {"a header of data", data, 4096, 0, nullptr},
      {"64 KiB, a restart signature", "RSTR", 65536, 0, nullptr},
      {"64 KiB, hibernated", "HIBR", 65536, 14, "begins with \"HIBR\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    vctest::copySparse(base, image);
    vctest::putNtfsHiberfile(image, row.start, row.size);
    ASSERT_EQ(vctest::ntfs3gProbe(image), row.probe);
    const AllocationTrust::Answer answer = judge(image);
    EXPECT_EQ(answer.fileSystem, AllocationTrust::FileSystem::Ntfs);
    if (!row.found) {
      EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Trusted) << answer.disagreement;
      continue;
    }
    EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::NotShutDown);
    EXPECT_NE(answer.disagreement.find(row.found), std::string::npos) << answer.disagreement;
  }
}

// f0.bin hidden from $MFT's bitmap, its clusters freed in $Bitmap: ntfs-3g
// still reads it.
void hiddenFile(const std::string& image, vctest::MftBitmapDamage how) {
  const std::string bytes = vctest::ntfsFile(image, "f0.bin");
  vctest::hideNtfsRecord(image, "f0.bin", how);
  vctest::freeNtfsFileInBitmap(image, "f0.bin");
  EXPECT_EQ(vctest::ntfsFile(image, "f0.bin"), bytes) << "ntfs-3g no longer reads the file";
}

// Each volume is clean by every mark; only its records tell.
TEST(AllocationTrust, AVolumeWhoseRecordsNameClustersItsMapCallsFreeIsNotTrusted) {
  using FS = AllocationTrust::FileSystem;
  struct Damage {
    const char* what;
    FS fs;
    std::function<void(const std::string&)> make;
    std::function<void(const std::string&)> damage;
  };
  const auto ntfs = [](const std::string& i) { makeNtfs(i); };
  const auto fat16 = [](const std::string& i) { makeFat(i, 16); };
  const auto fat32 = [](const std::string& i) { makeFat(i, 32); };
  const auto exfatFile = [](ExfatChain chain, bool lastOnly) {
    return [chain, lastOnly](const std::string& i) {
      vctest::makeSparse(i, 48 * kMiB);
      vctest::mustRun({"mkfs.exfat", i});
      auto clusters = vctest::addExfatFile(i, "victim.bin", vctest::patternBytes(90000, 9), chain);
      if (lastOnly) clusters.erase(clusters.begin(), clusters.end() - 1);
      vctest::setExfatBitmap(i, clusters, false);
    };
  };
  const std::vector<Damage> cases = {
      {"NTFS, a file's clusters", FS::Ntfs, ntfs, [](const std::string& i) { vctest::freeNtfsFileInBitmap(i, "f0.bin"); }},
      {"NTFS, a file's last cluster", FS::Ntfs, ntfs,
       [](const std::string& i) { vctest::freeNtfsInBitmap(i, {"-F", "f2.bin"}, true); }},
      {"NTFS, a cluster of $LogFile", FS::Ntfs, ntfs,
       [](const std::string& i) { vctest::freeNtfsInBitmap(i, {"-i", "2"}, true); }},
      // ntfsclone and ntfs-3g read every record in use, whatever $MFT's bitmap says.
      {"NTFS, a file whose bit in $MFT's bitmap is cleared", FS::Ntfs, ntfs,
       [](const std::string& i) { hiddenFile(i, vctest::MftBitmapDamage::BitCleared); }},
      {"NTFS, a file past the end of $MFT's bitmap cut short", FS::Ntfs, ntfs,
       [](const std::string& i) { hiddenFile(i, vctest::MftBitmapDamage::CutShort); }},
      {"FAT16, a file's chain freed", FS::Fat, fat16,
       [](const std::string& i) { vctest::damageFatChain(i, 0, "big.bin", FatChainDamage::Freed); }},
      {"FAT32, a file's chain freed", FS::Fat, fat32,
       [](const std::string& i) { vctest::damageFatChain(i, 0, "big.bin", FatChainDamage::Freed); }},
      {"FAT32, a file's chain cut short", FS::Fat, fat32,
       [](const std::string& i) { vctest::damageFatChain(i, 0, "big.bin", FatChainDamage::Cut); }},
      {"FAT32, a folder's chain freed", FS::Fat, fat32,
       [](const std::string& i) { vctest::damageFatChain(i, 0, "d", FatChainDamage::Freed); }},
      // Windows stops at the mark; fsck.fat and the Linux driver read on.
      {"FAT16, a file behind an end-of-folder mark, its chain freed", FS::Fat, fat16,
       [](const std::string& i) {
         vctest::damageFatChain(i, 0, "big.bin", FatChainDamage::Freed);
         vctest::endFatRootFolderEarly(i);
       }},
      {"FAT32, a file behind an end-of-folder mark, its chain freed", FS::Fat, fat32,
       [](const std::string& i) {
         vctest::damageFatChain(i, 0, "big.bin", FatChainDamage::Freed);
         vctest::endFatRootFolderEarly(i);
       }},
      {"exFAT, a stream flagged without clusters that names them", FS::ExFat, [](const std::string&) {},
       [](const std::string& i) {
         vctest::makeSparse(i, 48 * kMiB);
         vctest::mustRun({"mkfs.exfat", i});
         const auto clusters = vctest::addExfatFile(i, "victim.bin", vctest::patternBytes(90000, 9), ExfatChain::Chained);
         vctest::clearExfatAllocationFlag(i, "victim.bin");
         vctest::setExfatBitmap(i, clusters, false);
       }},
      {"exFAT, a contiguous file", FS::ExFat, [](const std::string&) {}, exfatFile(ExfatChain::Contiguous, false)},
      {"exFAT, a chained file", FS::ExFat, [](const std::string&) {}, exfatFile(ExfatChain::Chained, false)},
      {"exFAT, a split file's last cluster", FS::ExFat, [](const std::string&) {},
       exfatFile(ExfatChain::Fragmented, true)},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::TempDir dir;
    const std::string image = dir / "volume.img";
    c.make(image);
    c.damage(image);
    EXPECT_FALSE(checkToolPasses(c.fs, image)) << "the check tool finds nothing wrong";
    const AllocationTrust::Answer answer = judge(image);
    EXPECT_EQ(answer.fileSystem, c.fs);
    EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Disagrees);
    EXPECT_FALSE(answer.disagreement.empty()) << "no record named";
  }
}

// Entries of exFAT's generic template name clusters by their own flags: a
// benign primary's GeneralPrimaryFlags at bytes 4-5 (bytes 2-3 hold its
// set's checksum, whatever it is), a secondary's at byte 1, under a benign
// primary too. Each set is tried with either checksum parity, for the same
// answer.
TEST(AllocationTrust, ExFatEntriesOfTheGenericTemplateCountByTheirOwnFlags) {
  using E = vctest::ExfatGenericEntry;
  using Verdict = AllocationTrust::Verdict;
  constexpr uint8_t kPossible = 0x01, kNoFatChain = 0x02, kBenign = 0xA5, kVendorAllocation = 0xE1;
  const E nowhere{0, 0, 0xFFFFFFF0u, ~uint64_t{0}};  // bytes 20-31 outside the heap
  struct Case {
    const char* what;
    bool marked;  // the clusters the entries name are marked used
    std::function<void(const std::string&, const E&, int)> add;
    Verdict verdict;
  };
  const std::vector<Case> cases = {
      {"a benign primary naming free clusters", false,
       [=](const std::string& i, const E& c, int p) {
         vctest::addExfatBenignSet(i, {kBenign, kPossible | kNoFatChain, c.first, c.length}, {}, p);
       },
       Verdict::Disagrees},
      {"a benign primary naming used clusters", true,
       [=](const std::string& i, const E& c, int p) {
         vctest::addExfatBenignSet(i, {kBenign, kPossible | kNoFatChain, c.first, c.length}, {}, p);
       },
       Verdict::Trusted},
      {"a benign primary without clusters", false,
       [=](const std::string& i, const E&, int p) {
         vctest::addExfatBenignSet(i, {kBenign, 0, nowhere.first, nowhere.length}, {}, p);
       },
       Verdict::Trusted},
      {"a vendor allocation under a benign primary, naming free clusters", false,
       [=](const std::string& i, const E& c, int p) {
         vctest::addExfatBenignSet(i, {kBenign, 0, nowhere.first, nowhere.length},
                                   {{kVendorAllocation, kPossible | kNoFatChain, c.first, c.length}}, p);
       },
       Verdict::Disagrees},
      {"a secondary without clusters under a benign primary", false,
       [=](const std::string& i, const E&, int p) {
         vctest::addExfatBenignSet(i, {kBenign, 0, nowhere.first, nowhere.length},
                                   {{kVendorAllocation, 0, nowhere.first, nowhere.length}}, p);
       },
       Verdict::Trusted},
  };
  for (const Case& c : cases) {
    for (int parity : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + ", checksum parity " + std::to_string(parity));
      vctest::TempDir dir;
      const std::string image = dir / "volume.img";
      makeExfat(image);
      const std::vector<uint32_t> clusters = vctest::freeExfatClusters(image, 3);
      if (c.marked) vctest::setExfatBitmap(image, clusters, true);
      c.add(image, E{0, 0, clusters.at(0), 3 * vctest::exfatClusterBytes(image)}, parity);
      const AllocationTrust::Answer answer = judge(image);
      EXPECT_EQ(answer.verdict, c.verdict) << answer.disagreement;
    }
  }
}

// Windows' hibernation file is found and read wherever NTFS keeps it: behind
// a root folder whose index root moved to an extension record, and
// compressed. Its first bytes, not its flags, say whether Windows will
// resume: ntfs-3g refuses to mount the hibernated ones for writing.
TEST(AllocationTrust, AnNtfsHibernationFileIsReadWhereverItsFolderAndBytesLie) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  struct Case {
    const char* what;
    const char* start;
    bool compressed;
    int names;  // in the root beside it
    AllocationTrust::Verdict verdict;
  };
  using Verdict = AllocationTrust::Verdict;
  const Case cases[] = {
      {"compressed, hibernated", "HIBR", true, 0, Verdict::NotShutDown},
      {"compressed, resumed", "\0\0\0\0", true, 0, Verdict::Trusted},
      {"behind a listed index root, hibernated", "hibr", false, 800, Verdict::NotShutDown},
      {"behind a listed index root, resumed", "ABCD", false, 800, Verdict::Trusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::TempDir dir;
    const std::string image = dir / "volume.img", at = dir / "mnt";
    vctest::makeSparse(image, 64 * kMiB);
    vctest::mustRun({"mkntfs", "-F", "-Q", "-q", image});
    {
      vctest::FuseMount mount({"ntfs-3g", "-o", "no_detach,compression", image, at}, at);
      if (!mount.mounted()) GTEST_SKIP() << "ntfs-3g cannot mount here";
      for (int i = 0; i < c.names; ++i)
        vctest::writeFile(at + "/photo-" + std::to_string(100000 + i) + "-taken-on-holiday-2024.jpg", "x");
      if (c.compressed) {
        const unsigned char be[4] = {0, 0, 0x08, 0x10};
        ASSERT_EQ(::setxattr(at.c_str(), "system.ntfs_attrib_be", be, 4, 0), 0);
      }
      std::string bytes(c.start, 4);
      while (bytes.size() < 200000) bytes += "page " + std::to_string(bytes.size()) + " of the saved memory\n";
      vctest::writeFile(at + "/hiberfil.sys", bytes);
      mount.unmount();
    }
    const std::string info = vctest::runToolStdout({"ntfsinfo", "-v", "-F", "hiberfil.sys", image}).out;
    if (c.compressed) ASSERT_NE(info.find("COMPRESSED"), std::string::npos) << "not compressed";
    EXPECT_EQ(vctest::ntfs3gProbe(image), c.verdict == Verdict::Trusted ? 0 : 14);
    const AllocationTrust::Answer answer = judge(image);
    EXPECT_EQ(answer.verdict, c.verdict) << answer.disagreement;
  }
}

// Counts the bytes a check reads.
class CountingSource : public BlockSource {
 public:
  explicit CountingSource(BlockSource& inner) : inner_(inner) {}
  int GetBlockSize() override { return inner_.GetBlockSize(); }
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override {
    bytes += length;
    return inner_.ReadAt(block, buffer, length);
  }
  uint64_t bytes = 0;

 private:
  BlockSource& inner_;
};

// A 16 GiB volume whose $MFT claims far more records than it holds, in
// clusters marked used. While $MFTMirr keeps the old record 0, ntfsclone
// refuses it as the check does, at once: 4 GiB claimed, a few MiB read. With
// the mirror in step, the check reads what $MFT stores, as ntfsclone does,
// and little more, and trusts it as ntfsclone does; unless the claim runs
// over other files' clusters, which ntfsclone refuses as soon as it meets
// them, and so does the check.
TEST(AllocationTrust, AnNtfsWhoseMftClaimsFarMoreRecordsIsReadNoFurtherThanItStores) {
  using vctest::MftClaim;
  struct Case {
    const char* what;
    bool mirror;
    MftClaim how;
    uint64_t clusters;
    const char* ntfsclone;  // what it says, or nullptr: it passes
  };
  const Case cases[] = {
      {"the mirror as it was", false, MftClaim::OverFreeClusters, 1u << 20, "$MFTMirr does not match $MFT"},
      {"the mirror in step", true, MftClaim::OverFreeClusters, 1u << 16, nullptr},
      {"the mirror in step, a cross-link", true, MftClaim::OverOtherFiles, 1u << 20, "referenced twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::TempDir dir;
    const std::string image = dir / "volume.img";
    vctest::makeSparse(image, 16ull << 30);
    vctest::mustRun({"mkntfs", "-F", "-Q", "-q", image});
    vctest::claimLargeMft(image, c.clusters, c.mirror, c.how);
    CDiskIO io(image, nullptr);
    CountingSource counted(io);
    const AllocationTrust::Answer answer = AllocationTrust::Judge(&counted, 0);
    const auto clone = vctest::runToolStdout({"ntfsclone", "--save-image", "--metadata", "-O", "/dev/null", image});
    if (!c.ntfsclone) {
      EXPECT_EQ(clone.status, 0) << clone.out << clone.err;
      EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Trusted) << answer.disagreement;
      EXPECT_GE(counted.bytes, c.clusters * 4096) << "the check did not read every record $MFT stores";
      EXPECT_LT(counted.bytes, c.clusters * 4096 + 16 * kMiB) << "the check read far more than $MFT stores";
      continue;
    }
    EXPECT_NE((clone.out + clone.err).find(c.ntfsclone), std::string::npos) << clone.out << clone.err;
    EXPECT_EQ(answer.verdict, AllocationTrust::Verdict::Disagrees);
    if (!c.mirror) EXPECT_EQ(answer.disagreement, "$MFTMirr does not match $MFT (record 0)");
    EXPECT_LT(counted.bytes, 16 * kMiB) << "the check read what $MFT claims";
  }
}

// Writes zeros into `path` until the volume is full.
void fillUp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(1 << 20, '\0');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

// ntfs-3g, mounted through FUSE, as a driver lays files out: compressed,
// sparse, a named stream, hard links, a file in hundreds of pieces whose
// runs need an attribute list and extension records, many small files that
// grow $MFT, deleted files. Every kind agrees with its map.
TEST(AllocationTrust, NtfsFilesOfEveryKindAMountedDriverWritesAreTrusted) {
  if (!vctest::fuseAvailable()) GTEST_SKIP() << "no FUSE mount here";
  vctest::TempDir dir;
  const std::string image = dir / "volume.img", at = dir / "mnt";
  vctest::makeSparse(image, 64 * kMiB);
  vctest::mustRun({"mkntfs", "-F", "-Q", "-q", image});
  {
    vctest::FuseMount mount({"ntfs-3g", "-o", "no_detach,compression,streams_interface=xattr", image, at}, at);
    if (!mount.mounted()) GTEST_SKIP() << "ntfs-3g cannot mount here";
    const std::string small = vctest::patternBytes(4096, 1);
    std::filesystem::create_directories(at + "/compressed");
    const unsigned char be[4] = {0, 0, 0x08, 0x10};  // a compressed folder: its new files are compressed
    ASSERT_EQ(::setxattr((at + "/compressed").c_str(), "system.ntfs_attrib_be", be, 4, 0), 0);
    vctest::writeFile(at + "/compressed/text.txt", std::string(3 << 20, 'v') + vctest::patternBytes(100000, 2));
    {
      std::ofstream sparse(at + "/sparse.bin");
      sparse.seekp(20 << 20);
      sparse << vctest::patternBytes(10000, 3);
    }
    const std::string stream = vctest::patternBytes(60000, 4);
    vctest::writeFile(at + "/streams.bin", "main");
    ASSERT_EQ(::setxattr((at + "/streams.bin").c_str(), "user.side", stream.data(), stream.size(), 0), 0);
    // Small files and a filler take the volume; every other small file goes,
    // and one file written then lies in the holes.
    for (int i = 0; i < 4000; ++i) vctest::writeFile(at + "/hole" + std::to_string(i), small);
    fillUp(at + "/filler");
    for (int i = 0; i < 4000; i += 2) std::filesystem::remove(at + "/hole" + std::to_string(i));
    vctest::writeFile(at + "/pieces.bin", vctest::patternBytes(1500 * 4096, 5));
    std::filesystem::create_hard_link(at + "/pieces.bin", at + "/again.bin");
    std::filesystem::remove(at + "/filler");
    for (int i = 1; i < 4000; i += 4) std::filesystem::remove(at + "/hole" + std::to_string(i));
    mount.unmount();
  }
  const std::string pieces = vctest::runToolStdout({"ntfsinfo", "-v", "-F", "pieces.bin", image}).out;
  ASSERT_NE(pieces.find("$ATTRIBUTE_LIST"), std::string::npos) << "the split file needs no attribute list";
  const std::string text = vctest::runToolStdout({"ntfsinfo", "-v", "-F", "compressed/text.txt", image}).out;
  ASSERT_NE(text.find("COMPRESSED"), std::string::npos) << "the text was not compressed";
  const std::string sparse = vctest::runToolStdout({"ntfsinfo", "-v", "-F", "sparse.bin", image}).out;
  ASSERT_NE(sparse.find("SPARSE"), std::string::npos) << "the file has no holes";
  ASSERT_TRUE(vctest::ntfsAccountingPasses(image));
  EXPECT_EQ(judge(image).verdict, AllocationTrust::Verdict::Trusted);

  // The same volume with one cluster of the split file marked free.
  vctest::freeNtfsInBitmap(image, {"-F", "pieces.bin"}, true);
  ASSERT_FALSE(vctest::ntfsAccountingPasses(image));
  EXPECT_EQ(judge(image).verdict, AllocationTrust::Verdict::Disagrees);
}

}  // namespace
