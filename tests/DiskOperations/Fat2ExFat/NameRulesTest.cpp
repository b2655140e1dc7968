// Names, labels and the up-case table: long names whose checksum fails keep
// their short name, label entries below the root are not files, the system
// folders are skipped at the root only; the generated up-case table is the
// one mkfs.exfat writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/LibExFAT/BitmapMarks.h"
#include "DiskOperations/LibExFAT/CheckSum.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibExFAT/UpcaseTable.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DiskParse/FatNames.h"
#include "FatFixture.h"
#include "support/TempDir.h"

namespace {

using namespace f2e;

// Each byte passes through uint8_t so that a char of 0x80 or more is not sign-extended over the
// others; the top byte is widened to uint32_t first, since shifting it by 24 as an int could reach
// the sign bit.
uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST(UpcaseTable, IsTheTableMkfsExfatWrites) {
  vctest::TempDir dir;
  const std::string image = dir / "mkfs.img";
  mustRun({"truncate", "-s", "64M", image});
  mustRun({"mkfs.exfat", image});
  const std::string boot = readBytes(image, 0, 512);
  // From the exFAT boot sector: byte 88 holds the sector where the cluster heap starts, 96 the
  // root folder's first cluster, and 109 the sectors per cluster as a power of two.
  const uint32_t heap = le32(boot, 88), root = le32(boot, 96);
  const uint32_t sectorsPerCluster = 1u << static_cast<uint8_t>(boot[109]);
  // Cluster numbers start at 2, so with 8 sectors per cluster, cluster 5 lies 24 sectors into the
  // heap.
  auto clusterOffset = [&](uint32_t c) { return (uint64_t{heap} + uint64_t{c - 2} * sectorsPerCluster) * 512; };
  const std::string rootDir = readBytes(image, clusterOffset(root), 512);
  std::string table;
  for (size_t at = 0; at < rootDir.size(); at += 32) {
    // 0x82 marks the up-case table's entry: checksum at byte 4, first cluster at 20, length at 24.
    // Without such an entry the table stays empty and the size check below fails.
    if (static_cast<uint8_t>(rootDir[at]) != 0x82) continue;
    EXPECT_EQ(le32(rootDir, at + 4), UpcaseTable::kChecksum);
    table = readBytes(image, clusterOffset(le32(rootDir, at + 20)), le32(rootDir, at + 24));
  }
  const auto& ours = UpcaseTable::Compressed();
  // The sizes must agree before std::equal runs, because it reads as many bytes from the table as
  // ours has.
  ASSERT_EQ(table.size(), ours.size());
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reinterpret_cast<const uint8_t*>(table.data())));
  EXPECT_EQ(ExfatChecksum32(ours.data(), ours.size(), 0, false), UpcaseTable::kChecksum);
  // The mapping is one UTF-16 unit to one: ß has no single capital and stays, while ÿ becomes Ÿ,
  // outside Latin-1.
  EXPECT_EQ(CheckSum::ToUpper(u"straße ǆ ÿ a"), u"STRAßE Ǆ Ÿ A");
  EXPECT_EQ(CheckSum::NameHash(u"readme.txt"), CheckSum::NameHash(u"README.TXT"));
}

TEST(FatNames, ShortNamesKeepTheirCaseAndCodePage) {
  const uint8_t readme[11] = {'R', 'E', 'A', 'D', 'M', 'E', ' ', ' ', 'T', 'X', 'T'};
  EXPECT_EQ(FatNames::ShortNameToLongName(readme, 0), u"README.TXT");
  EXPECT_EQ(FatNames::ShortNameToLongName(readme, FatNames::kLowerBase), u"readme.TXT");
  EXPECT_EQ(FatNames::ShortNameToLongName(readme, FatNames::kLowerExtension), u"README.txt");
  EXPECT_EQ(FatNames::ShortNameToLongName(readme, 0x18), u"readme.txt");
  // A first byte of 0xE5 would mark the slot deleted, hence the substitute. In code page 437, 0xE5
  // is σ and 0x82 is é; the blank extension adds no dot.
  const uint8_t oem[11] = {0x05, 'T', 0x82, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(FatNames::ShortNameToLongName(oem, 0), u"\u03C3T\u00E9");  // 0x05 stands for 0xE5
  // Linux's table for code page 437 lowers Σ and Φ but leaves Γ, Θ and Ω,
  // which Unicode would lower too.
  const uint8_t greek[11] = {0xE2, 0xE9, 0xEA, 0xE4, ' ', ' ', ' ', ' ', 0xE8, ' ', ' '};
  EXPECT_EQ(FatNames::ShortNameToLongName(greek, 0x18), u"\u0393\u0398\u03A9\u03C3.\u03C6");
  // A label is one run of 11 characters, so no dot falls between the S and K at the 8.3 boundary;
  // the inner space stays and the trailing ones go.
  const uint8_t label[11] = {'C', 'A', 'F', 0x90, ' ', 'D', 'I', 'S', 'K', ' ', ' '};
  EXPECT_EQ(FatNames::LabelToText(label), u"CAF\u00C9 DISK");
}

TEST(BitmapMarks, MergeSubtractAndAllocateAsRuns) {
  BitmapMarks<uint32_t> s;
  EXPECT_TRUE(s.Insert({10, 5}));
  EXPECT_TRUE(s.Insert({30, 5}));
  // A mark is a start and a length: 15 to 29 closes the gap between 10 to 14 and 30 to 34, leaving
  // one run of 25.
  EXPECT_TRUE(s.Insert({15, 15}));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(*s.begin(), BitmapMark<uint32_t>(10, 25));
  // Insert returns false when it adds nothing: a range already covered, or an empty one.
  EXPECT_FALSE(s.Insert({10, 8}));
  EXPECT_FALSE(s.Insert({0, 0}));
  BitmapMarks<uint32_t> all, holes;
  all.Insert({0, 100});
  holes.Insert({10, 10});
  holes.Insert({50, 10});
  const auto rest = all - holes;
  std::vector<BitmapMark<uint32_t>> runs(rest.begin(), rest.end());
  EXPECT_EQ(runs, (std::vector<BitmapMark<uint32_t>>{{0, 10}, {20, 30}, {60, 40}}));
  BitmapMarks<uint32_t> pool, taken;
  pool.Insert({5, 3});
  pool.Insert({20, 10});
  // Allocation goes from the lowest run up and may split: all 3 clusters at 5, then 4 of the 10 at
  // 20. The pool keeps 24 to 29.
  EXPECT_TRUE(pool.AllocClusters(7, &taken));
  EXPECT_EQ(std::vector<BitmapMark<uint32_t>>(taken.begin(), taken.end()),
            (std::vector<BitmapMark<uint32_t>>{{5, 3}, {20, 4}}));
  uint32_t first = 0;
  // Six clusters are left in one run, so 7 fail, and the failure must leave the pool intact for
  // the next request to get all six at 24.
  EXPECT_FALSE(pool.AllocContiguous(7, &first));
  EXPECT_TRUE(pool.AllocContiguous(6, &first));
  EXPECT_EQ(first, 24u);
  EXPECT_EQ((BitmapMark<uint64_t>(100, 50) - BitmapMark<uint64_t>(100, 20)), BitmapMark<uint64_t>(120, 30));
  EXPECT_EQ((BitmapMark<uint64_t>(0, 10) & BitmapMark<uint64_t>(5, 10)), BitmapMark<uint64_t>(5, 5));
}

TEST(CCallBackOperate, ScalesLatchesAndStopsAnsweringCancelWhenTold) {
  // Declared before the progress object, so it outlives the callback that refers to it.
  std::vector<std::pair<int32_t, uint32_t>> seen;
  CTaskProgress::Timing timing;
  timing.throttleMs = 0;
  CTaskProgress progress(100, nullptr, timing);
  progress.SetCallback(nullptr, [&](void*, TASK_PROGRESSTYPE, int32_t v, uint32_t c) { seen.push_back({v, c}); });
  CCallBackOperate bridge(&progress, 99);
  // The two children weigh 40 and 60, a full 100 together, so the check that the task is
  // unfinished rests on the bridge's 99 alone.
  bridge.StartChildOperation(4098, 40);
  bridge.SetCurChildOperationValue(33);
  bridge.EndCurChildOperation();
  bridge.StartChildOperation(4101, 60);
  bridge.EndCurChildOperation();
  EXPECT_FALSE(bridge.IsFinished()) << "a bridge of 99 never ends the task";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::make_pair(12, 4098u));  // 40 x 33 / 100 = 13, scaled to 99 %
  bridge.UserCancel();
  EXPECT_EQ(bridge.DoMessageLoop(), CCallBackOperate::kCancelled);
  // The cancel request came earlier, yet switching the answer off makes the loop return 0 again.
  bridge.SetEnableUserCancel(false);
  EXPECT_EQ(bridge.DoMessageLoop(), 0u);
}

// The byte offset of the first occurrence of `bytes` in the first 64 MiB.
uint64_t offsetOf(const std::string& image, const std::string& bytes) {
  const std::string head = readBytes(image, 0, 64ull << 20);
  const size_t at = head.find(bytes);
  // EXPECT, because ASSERT can only be used in a function that returns void.
  EXPECT_NE(at, std::string::npos) << bytes;
  return at;
}

TEST(NameRules, ChecksumsLabelsBelowTheRootAndSkippedNames) {
  vctest::TempDir dir;
  const std::string image = dir / "names.img";
  FatOptions opt;
  opt.label = "NAMES";
  makeFat32(image, opt);
  Mtools m(image);
  const std::string file = dir / "f";
  std::ofstream(file) << "x";
  m("mcopy", {file, "::Long File Name.txt"});
  // The control: its checksum stays intact. The search for "Long " below cannot match it, since a
  // long-name slot stores its characters in groups of 5, 6 and 2, which splits this name as
  // "Check", "ed Lon" and "g ".
  m("mcopy", {file, "::Checked Long Name.txt"});
  m("mmd", {"::System Volume Information", "::keep", "::keep/System Volume Information", "::sub"});
  m("mcopy", {file, "::sub/inner.txt"});
  // The long name of one file gets a checksum that fits no short entry.
  const uint64_t piece = offsetOf(image, std::string("L\0o\0n\0g\0 \0", 10)) - 1;
  // The name starts at byte 1 of its 32-byte slot, hence the minus 1 above; byte 13 holds the
  // checksum of the short name.
  const std::string sum = readBytes(image, piece + 13, 1);
  // XOR with a nonzero value is sure to change the byte. The 18 characters take two slots and only
  // one is damaged, which must be enough to drop the whole long name.
  writeBytes(image, piece + 13, std::string(1, static_cast<char>(sum[0] ^ 0x5A)));
  // A label entry inside sub/, in the slot after inner.txt.
  const uint64_t inner = offsetOf(image, "INNER   TXT");
  // Eleven bytes of name, then attribute 0x08, which marks a volume label.
  writeBytes(image, inner + 32, std::string("SUBLABEL   \x08", 12));

  FaultyDisk write(image);
  ASSERT_EQ(convertInPlace(image, write), EXFAT_SUCCESS);
  std::string report;
  EXPECT_TRUE(fsckExfat(image, 0, &report)) << report;
  // Only names and the label are compared, so no istat details are asked for.
  const Seen after = readVolume(image, 0, 0);
  EXPECT_EQ(after.label, "NAMES");
  EXPECT_TRUE(after.files.count("LONGFI~1.TXT")) << "the damaged long name gives way to the short one";
  EXPECT_TRUE(after.files.count("Checked Long Name.txt"));
  EXPECT_FALSE(after.files.count("System Volume Information")) << "skipped at the root";
  EXPECT_TRUE(after.files.count("keep/System Volume Information")) << "kept below it";
  EXPECT_TRUE(after.files.count("sub/inner.txt"));
  // The six are the two long-named files (one under its short name), keep, the system folder
  // inside it, sub and inner.txt.
  EXPECT_EQ(after.files.size(), 6u) << "the label inside sub/ is no file";
}

}  // namespace
