// What the EFI copy's plan calls a FAT volume it cannot copy file by file:
// a read that fails is Unreadable, and nothing else is. A volume that reads
// says what it holds (no FAT volume, a damaged one by the path where the
// damage is), whatever part of it would not do.
#include "FuncLayer/LibDiskClone/FatTreeCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "support/CopyLayoutDisks.h"
#include "support/HostTools.h"
#include "support/TempDir.h"

namespace {

using Outcome = FatTreeCopy::Outcome;

// Reads of blocks from `failFrom` on fail, as a medium's bad sectors do.
class FailingSource : public BlockSource {
 public:
  FailingSource(BlockSource& inner, uint64_t failFrom) : inner_(inner), failFrom_(failFrom) {}
  int GetBlockSize() override { return inner_.GetBlockSize(); }
  int64_t ReadAt(uint64_t block, void* buffer, uint64_t length) override {
    return block + length / 512 > failFrom_ ? -1 : inner_.ReadAt(block, buffer, length);
  }

 private:
  BlockSource& inner_;
  uint64_t failFrom_;
};

uint64_t le(const std::string& bytes, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes.at(at + size_t(i)));
  return v;
}

TEST(FatTreeCopyPlan, OnlyAReadThatFailsIsUnreadable) {
  enum class Bad { Nothing, BootSector, Fat, BootFolder };  // where reads start to fail
  struct Case {
    const char* what;
    Bad bad;
    uint64_t patchAt;  // 0: none; else `patch` is written there
    std::string patch;
    Outcome outcome;
    std::string path;  // what the refusal names
  };
  // mkfs.fat's FAT32 of 64 MiB, in clusters of one sector: the top folder
  // at cluster 2, BOOT at cluster 3.
  const std::vector<Case> cases = {
      {"a volume that reads whole", Bad::Nothing, 0, "", Outcome::Planned, ""},
      {"a boot sector that cannot be read", Bad::BootSector, 0, "", Outcome::Unreadable, ""},
      {"a FAT that cannot be read", Bad::Fat, 0, "", Outcome::Unreadable, ""},
      {"a folder that cannot be read", Bad::BootFolder, 0, "", Outcome::Unreadable, ""},
      {"a FAT of one sector, too short for the clusters", Bad::Nothing, 36, std::string("\x01\0\0\0", 4),
       Outcome::NotFat, ""},
      {"a folder's chain that meets a free cluster", Bad::Nothing, 1, std::string(4, '\0'), Outcome::Damaged,
       "/BOOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vctest::TempDir dir;
    const std::string image = dir / "efi.img";
    vctest::mustRunHostTool({"mkfs.fat", "-F", "32", "-s", "1", "-n", "EFI", "-C", image, "65536"});
    vctest::mustRunHostTool({"mmd", "-i", image, "::BOOT", "::BOOT/X"});
    const std::string boot = vctest::readRange(image, 0, 512);
    const uint64_t fatStart = le(boot, 14, 2), dataStart = fatStart + le(boot, 16, 1) * le(boot, 36, 4);
    // A patch at 1 stands for BOOT's entry in the FAT.
    if (c.patchAt) vctest::patchFile(image, c.patchAt == 1 ? fatStart * 512 + 4 * 3 : c.patchAt, c.patch);
    const uint64_t failFrom = c.bad == Bad::BootSector ? 0
                              : c.bad == Bad::Fat      ? fatStart
                              : c.bad == Bad::BootFolder ? dataStart + 1
                                                         : ~0ull;
    CDiskIO disk(image, nullptr);
    FailingSource source(disk, failFrom);
    FatTreeCopy tree;
    std::string why;
    EXPECT_EQ(tree.Plan(source, 64ull << 20, CloneLayout::efiVolume(512), &why), c.outcome) << why;
    EXPECT_EQ(tree.RefusedPath(), c.path);
    EXPECT_EQ(why.empty(), c.outcome == Outcome::Planned) << why;
  }
}

// The FAT entry of a file's last cluster, which no read of its bytes
// needs: the plan calls the volume damaged exactly when fsck.fat cannot keep
// the file whole (it cuts a file short at a free or bad mark, or gives up),
// and takes a chain that goes on past its file, or whose last link leaves the
// volume, which fsck.fat ends at the file's size.
TEST(FatTreeCopyPlan, AFilesLastClusterCountsAsFsckFatKeepsIt) {
  struct Case {
    const char* what;
    const char* file;  // of 1500 bytes in three clusters, or 5 bytes in one
    uint32_t entry;    // its last cluster's, in both FATs
    Outcome outcome;
  };
  // F3.BIN at clusters 3..5, F1.TXT at 6; cluster 10 is free.
  const std::vector<Case> cases = {
      {"the end of the chain", "F3.BIN", 0x0FFFFFFF, Outcome::Planned},
      {"free", "F3.BIN", 0, Outcome::Damaged},
      {"free, a file of one cluster", "F1.TXT", 0, Outcome::Damaged},
      {"bad", "F3.BIN", 0x0FFFFFF7, Outcome::Damaged},
      {"on to another file's cluster", "F3.BIN", 6, Outcome::Planned},
      {"on to a free cluster", "F3.BIN", 10, Outcome::Planned},
      {"out of the volume", "F3.BIN", 0x0FFFFFF0, Outcome::Planned},
  };
  vctest::TempDir dir;
  const std::string clean = dir / "clean.img", image = dir / "efi.img", bytes = dir / "file";
  vctest::mustRunHostTool({"mkfs.fat", "-F", "32", "-s", "1", "-n", "EFI", "-C", clean, "65536"});
  const std::vector<std::pair<std::string, std::string>> files = {{"F3.BIN", std::string(1500, 'x')},
                                                                    {"F1.TXT", "five\n"}};  // in this order
  for (const auto& [name, content] : files) {
    vctest::writeFile(bytes, content);
    vctest::mustRunHostTool({"mcopy", "-i", clean, bytes, "::" + name});
  }
  const std::string boot = vctest::readRange(clean, 0, 512);
  const uint64_t fatStart = le(boot, 14, 2), fatSectors = le(boot, 36, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(clean, image, std::filesystem::copy_options::overwrite_existing);
    const bool three = std::string(c.file) == "F3.BIN";
    const uint64_t last = three ? 5 : 6;
    std::string entry(4, '\0');
    for (int i = 0; i < 4; ++i) entry[size_t(i)] = char(c.entry >> (8 * i));
    for (uint64_t fat = 0; fat < 2; ++fat) vctest::patchFile(image, (fatStart + fat * fatSectors) * 512 + 4 * last, entry);
    {
      CDiskIO disk(image, nullptr);
      FatTreeCopy tree;
      std::string why;
      EXPECT_EQ(tree.Plan(disk, 64ull << 20, CloneLayout::efiVolume(512), &why), c.outcome) << why;
      EXPECT_EQ(tree.RefusedPath(), c.outcome == Outcome::Planned ? "" : std::string("/") + c.file);
    }
    const vc::ProcessResult fsck = vctest::runHostTool({"fsck.fat", "-a", image});
    const vc::ProcessResult kept = vctest::runHostTool({"mtype", "-i", image, std::string("::") + c.file});
    const bool whole = fsck.out.find("Internal error") == std::string::npos &&
                       fsck.err.find("Internal error") == std::string::npos && kept.out == files[three ? 0 : 1].second;
    EXPECT_EQ(whole, c.outcome == Outcome::Planned) << fsck.out << fsck.err;
  }
}

}  // namespace
