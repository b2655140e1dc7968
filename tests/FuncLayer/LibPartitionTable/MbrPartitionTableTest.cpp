/*
 * Runs MbrPartitionTable over disk images and checks slots, order, type changes and error states.
 * Some images come from sfdisk, others are built from raw 16-byte entries for chains that a tool
 * would not write. Where possible the expected list is not spelled out but taken from sfdisk or
 * partx reading the same image. Two outcomes are kept apart throughout: a table that loads but
 * calls itself incomplete, and a Load that fails, with or without an error recorded.
 */
#include "FuncLayer/LibPartitionTable/MbrPartitionTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "FuncLayer/DailyLogFile.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/MbrPartition.h"
#include "support/TempDir.h"

namespace {

using QMX::MbrPartition;
using QMX::MbrPartitionTable;
using QMX::TableError;
using vctest::readAt;
using vctest::writeAt;

constexpr uint64_t kMiB = 1 << 20;

// Slot 1 lies behind slot 2, slot 3 is deleted, slot 4 is extended with three
// logical partitions (5, 6, 7).
void makeLogicalsDisk(const std::string& img) {
  // The first four entries take slots 1 to 4, and the rest, inside the extended range, become 5 to
  // 7. Slot 3 has to exist while the script runs and is deleted afterwards; left out from the
  // start, the extended partition itself would land in slot 3.
  const char* script =
      "label: dos\n"
      "start=30720, size=4096, type=83\n"
      "start=2048, size=8192, type=7\n"
      "start=10240, size=2048, type=c\n"
      "start=40960, size=40960, type=5\n"
      "start=43008, size=4096, type=b\n"
      "start=49152, size=4096, type=7\n"
      "start=55296, size=4096, type=83\n";
  vctest::ToolResult r = vctest::runTool({"sfdisk", "-q", "--no-reread", img}, script);
  // A failed ASSERT returns from this helper alone; the calling test is marked as failed but goes
  // on.
  ASSERT_EQ(r.status, 0) << r.out;
  r = vctest::runTool({"sfdisk", "-q", "--no-reread", "--delete", img, "3"});
  ASSERT_EQ(r.status, 0) << r.out;
}

// One 16-byte table entry: type at byte 4, first sector at 8, sector count at 12, both
// little-endian. The other bytes stay zero, so the sector fields alone place the partition.
std::string entry(uint8_t type, uint32_t first, uint32_t count) {
  std::string e(16, '\0');
  e[4] = static_cast<char>(type);
  vctest::putLe32(e, 8, first);
  vctest::putLe32(e, 12, count);
  return e;
}

// Fills the first two entries of a boot record and its signature. Both strings must be 16 bytes
// long, or the second entry would land at the wrong offset. Entries three and four keep what the
// image held.
void writeSector(const std::string& img, uint64_t sector, const std::string& e0, const std::string& e1) {
  writeAt(img, sector * 512 + 446, e0 + e1);
  writeAt(img, sector * 512 + 510, "\x55\xAA");
}

// An extended partition at 2048 holding `ebrs` chained EBRs, two sectors apart.
void makeChain(const std::string& img, int ebrs) {
  vctest::makeSparse(img, 2 * kMiB);
  // Each EBR takes one sector and its partition the next, so the container needs 2 * ebrs sectors.
  writeSector(img, 0, entry(0x05, 2048, 2 * ebrs), std::string(16, '\0'));
  for (int k = 0; k < ebrs; ++k) {
    // Links count from the start of the container, not from the EBR holding them: the EBR at 2050
    // (k = 1) links to 4, which is sector 2052. The last one gets an empty link, which ends the
    // chain.
    std::string link = k + 1 < ebrs ? entry(0x05, 2 * (k + 1), 2) : std::string(16, '\0');
    writeSector(img, 2048 + 2 * k, entry(0x83, 1, 1), link);
  }
}

// Gives each test its own disk with the layout of makeLogicalsDisk, so a test may write to it
// freely.
class MbrTableTest : public ::testing::Test {
 protected:
  void SetUp() override { vctest::fromTemplate("mbr-logicals", 64 * kMiB, makeLogicalsDisk, img); }

  // Has to stay before img, which is initialised from it.
  vctest::TempDir dir;
  std::string img = dir / "disk.img";
};

TEST_F(MbrTableTest, ListsPrimariesAndLogicalsAsSfdiskDoes) {
  DiskDevice dev(img, nullptr);
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  size_t seen = 0;
  const nlohmann::json sfdisk = vctest::sfdiskTable(img);
  for (const auto& p : sfdisk["partitions"]) {
    const auto type = static_cast<uint8_t>(std::stoul(p["type"].get<std::string>(), nullptr, 16));
    const uint32_t slot = vctest::nodeNumber(p["node"]);
    QMX::Partition* mine = table.GetPartitionBySlot(slot);
    // sfdisk lists the extended container in slot 4, while the table knows it only as the place of
    // the logicals and answers null.
    if (QMX::IsExtendedType(type)) {
      EXPECT_EQ(mine, nullptr);
      continue;
    }
    ASSERT_NE(mine, nullptr) << "slot " << slot;
    EXPECT_EQ(mine->GetFirstLBA(), p["start"].get<uint64_t>()) << "slot " << slot;
    EXPECT_EQ(mine->GetLengthLBA(), p["size"].get<uint64_t>()) << "slot " << slot;
    EXPECT_EQ(static_cast<uint8_t>(mine->GetType()), type) << "slot " << slot;
    ++seen;
  }
  // The slots seen are 1, 2, 5, 6 and 7. The count also keeps the test from passing when sfdisk
  // lists nothing.
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(table.GetPartitionCount(), 5u);
  EXPECT_EQ(table.GetPartitionBySlot(3), nullptr);
  EXPECT_FALSE(table.IsIncomplete());
}

// Before any lookup the list is already in first-sector order (slot 1 lies
// behind slot 2 on the disk), and lookups never reorder it.
TEST_F(MbrTableTest, LoadSortsTheListOnce) {
  DiskDevice dev(img, nullptr);
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  EXPECT_EQ(table.GetLeftmostPartitionIndex(), 0u);
  EXPECT_EQ(table.GetRightmostPartitionIndex(), 4u);
  // The pointers are noted before the first lookup by slot and compared afterwards; a sort done
  // lazily by a lookup would show as a changed position.
  std::vector<QMX::Partition*> order;
  for (int i = 0; i < 5; ++i) order.push_back(table.GetPartition(i));
  EXPECT_EQ(order.front()->GetSlot(), 2u);
  for (uint32_t slot : {7u, 1u, 5u}) EXPECT_NE(table.GetPartitionBySlot(slot), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table.GetPartition(i), order[static_cast<size_t>(i)]) << i;
}

TEST_F(MbrTableTest, IndexOrderIsFirstSectorOrderAndPartitionsStayValid) {
  DiskDevice dev(img, nullptr);
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  // Fetched before the walk by index, to show that neither kind of access replaces the partition
  // objects.
  QMX::Partition* slot1 = table.GetPartitionBySlot(1);
  uint64_t previous = 0;
  for (int i = 0; i < 5; ++i) {
    QMX::Partition* p = table.GetPartition(i);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->GetFirstLBA(), previous);
    previous = p->GetFirstLBA();
  }
  // Slot 2 starts at 2048 and slot 1 at 30720, so index and slot number differ.
  EXPECT_EQ(table.GetPartition(0)->GetSlot(), 2u);
  EXPECT_EQ(table.GetPartition(-1), nullptr);
  EXPECT_EQ(table.GetPartition(5), nullptr);
  EXPECT_EQ(slot1, table.GetPartitionBySlot(1));
  EXPECT_EQ(slot1->GetFirstLBA(), 30720u);
  EXPECT_EQ(table.GetLeftmostPartitionIndex(), 0u);
  EXPECT_EQ(table.GetRightmostPartitionIndex(), 4u);
}

TEST_F(MbrTableTest, SetTypeOnALogicalPartitionChangesOnlyItsTypeByte) {
  DiskDevice dev(img, nullptr);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(dev.Open());
  testing::internal::GetCapturedStderr();
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  auto* p = dynamic_cast<MbrPartition*>(table.GetPartitionBySlot(5));
  ASSERT_NE(p, nullptr);
  // A logical partition names the EBR that holds its entry. A primary has 0 here, as its entry is
  // in the MBR.
  const uint64_t ebr = p->GetEbrSector();
  ASSERT_NE(ebr, 0u);
  const std::string mbrBefore = readAt(img, 0, 512);
  std::string expected = readAt(img, ebr * 512, 512);
  // The type is byte 4 of the entry, so for entry 0 it is byte 450 of the sector. Comparing the
  // whole sector afterwards shows that no other byte changed.
  expected[446 + 16 * p->GetEntryIndex() + 4] = 0x07;

  EXPECT_TRUE(p->SetType(QMX::PartitionType::ExFat));
  EXPECT_EQ(readAt(img, ebr * 512, 512), expected);
  EXPECT_EQ(readAt(img, 0, 512), mbrBefore);
  const nlohmann::json sfdisk = vctest::sfdiskTable(img);
  for (const auto& q : sfdisk["partitions"]) {
    if (vctest::nodeNumber(q["node"]) == 5) {
      EXPECT_EQ(q["type"], "7");
    }
  }
}

TEST_F(MbrTableTest, SetTypeWithoutAWritableDeviceKeepsTheOldType) {
  vctest::DailyLogFile log;
  DiskDevice dev(img, nullptr);  // not opened: writes are refused
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  QMX::Partition* p = table.GetPartitionBySlot(2);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p->SetType(QMX::PartitionType::ExFat));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The failure goes to the daily log and not to stderr, which was checked to be empty just
  // before.
  EXPECT_NE(log.text().find("UpdatePartition: Write EBR failed ebrSector_ = 0"), std::string::npos) << log.text();
  EXPECT_EQ(static_cast<int>(p->GetType()), 0x07);  // slot 2 was already 7
  // Slot 1 has type 0x83, so here a type kept in memory after the failed write would be noticed.
  QMX::Partition* linux = table.GetPartitionBySlot(1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(linux->SetType(QMX::PartitionType::ExFat));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(static_cast<int>(linux->GetType()), 0x83);
}

// Links that loop back or leave the disk end the walk with what was found,
// and the list says it may be incomplete.
TEST_F(MbrTableTest, BadLinksEndTheChain) {
  DiskDevice probe(img, nullptr);
  MbrPartitionTable first(&probe);
  ASSERT_TRUE(first.Load());
  auto* last = dynamic_cast<MbrPartition*>(first.GetPartitionBySlot(7));
  ASSERT_NE(last, nullptr);
  const uint64_t lastEbr = last->GetEbrSector();
  // Relative 0 points back to the first EBR at the container's start, and 0x7FFFFFF0 far beyond
  // the 131,072 sectors of the disk. Both overwrite the second entry of the last EBR, after all
  // five partitions have been found.
  for (uint32_t relative : {0u, 0x7FFFFFF0u}) {
    writeAt(img, lastEbr * 512 + 446 + 16, entry(0x05, relative, 2048));
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    EXPECT_TRUE(table.Load()) << relative;
    EXPECT_EQ(table.GetPartitionCount(), 5u) << relative;
    EXPECT_TRUE(table.IsIncomplete()) << relative;
  }
}

// Chains that are whole but unusual, each compared with what sfdisk lists:
// an EBR whose data entry is empty (type 0, or no entry at all), and EBRs
// keeping their partition or their link in the other entry.
TEST(MbrChainTest, EveryLogicalPartitionOfAnUnusualChainIsFound) {
  using vctest::kChainEbrs;
  const std::string none(16, '\0');
  // Reads one raw entry back from an EBR so that a case can move it. The reads are finished before
  // writeAt starts, which lets a case swap two entries in a single write.
  auto entryOf = [](const std::string& img, uint64_t ebr, int slot) { return readAt(img, ebr * 512 + 446 + 16 * slot, 16); };
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
    // The logical slots expected. An EBR without a partition uses up no number, so the last case
    // gives 5 and 6 with no gap.
    std::vector<uint32_t> slots;
  } cases[] = {
      {"type-0 data entry", [](const std::string&) {}, {5, 6, 7}},
      {"last EBR keeps its partition in the second entry",
       [&](const std::string& img) { writeAt(img, kChainEbrs[2] * 512 + 446, none + entryOf(img, kChainEbrs[2], 0)); },
       {5, 6, 7}},
      {"link before the partition",
       [&](const std::string& img) {
         writeAt(img, kChainEbrs[0] * 512 + 446, entryOf(img, kChainEbrs[0], 1) + entryOf(img, kChainEbrs[0], 0));
       },
       {5, 6, 7}},
      {"EBR with a link only", [&](const std::string& img) { writeAt(img, kChainEbrs[1] * 512 + 446, none); }, {5, 6}},
  };
  vctest::TempDir dir;
  for (const auto& c : cases) {
    const std::string img = dir / "chain.img";
    // All cases share one path, so the intact chain is laid down again before each case applies
    // its own damage.
    vctest::fromTemplate("ebr-chain", 32 << 20, vctest::makeEbrChainDisk, img);
    c.damage(img);
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    ASSERT_TRUE(table.Load()) << c.name;
    EXPECT_FALSE(table.IsIncomplete()) << c.name;
    std::vector<uint32_t> listed;
    const nlohmann::json sfdisk = vctest::sfdiskTable(img);
    for (const auto& p : sfdisk["partitions"]) {
      const uint32_t slot = vctest::nodeNumber(p["node"]);
      // Numbers below 5 belong to the MBR's own entries, which are not the subject here.
      if (slot < 5) continue;
      listed.push_back(slot);
      QMX::Partition* mine = table.GetPartitionBySlot(slot);
      ASSERT_NE(mine, nullptr) << c.name << ", slot " << slot;
      EXPECT_EQ(mine->GetFirstLBA(), p["start"].get<uint64_t>()) << c.name << ", slot " << slot;
      EXPECT_EQ(mine->GetLengthLBA(), p["size"].get<uint64_t>()) << c.name << ", slot " << slot;
      EXPECT_EQ(static_cast<unsigned>(mine->GetType()), std::stoul(p["type"].get<std::string>(), nullptr, 16))
          << c.name << ", slot " << slot;
    }
    // Checks sfdisk against the expected slots first; the count after it shows that the table
    // holds no partition beyond those.
    EXPECT_EQ(listed, c.slots) << c.name;
    EXPECT_EQ(table.GetPartitionCount(), c.slots.size()) << c.name;
  }
}

// Records written entry by entry: slot 0..3 of sector `sector`.
void putEntry(const std::string& img, uint64_t sector, int slot, const std::string& e) {
  // Unlike writeSector this leaves the neighbouring entries alone, so a case can build a sector up
  // in any order. Slot 2, for example, is written at byte 478.
  writeAt(img, sector * 512 + 446 + 16 * static_cast<uint64_t>(slot), e);
  writeAt(img, sector * 512 + 510, "\x55\xAA");
}

// partx's data partitions ("number start sectors type"), as the kernel and
// libblkid list them; extended containers left out.
std::vector<std::string> partxData(const std::string& img) {
  std::vector<std::string> out;
  std::istringstream in(vctest::runTool({"partx", "--show", "-g", "-o", "NR,START,SECTORS,TYPE", img}).out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string number, start, sectors, type;
    words >> number >> start >> sectors >> type;
    // Lines come out like "5 2049 100 0x83", the form in which the test below prints its own
    // partitions.
    if (type != "0x5" && type != "0xf") out.push_back(number + " " + start + " " + sectors + " " + type);
  }
  return out;
}

// All four entries of every EBR and every sized entry of sector 0, as the
// kernel and libblkid read them: a link in any slot, a logical in the third
// entry, a primary of type 0, an empty first entry before the link. Entries
// the readers part ways on make the list incomplete.
TEST(MbrChainTest, EveryEntryTheKernelListsInAnyOfTheFourSlots) {
  const std::string none(16, '\0');
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    // Whether the table must call its list incomplete, which also decides how strictly it is
    // compared with partx.
    bool incomplete;
  } cases[] = {
      {"a link in the third entry",
       [](const std::string& img) {
         // The two kinds of entry count from different bases. The data entry is relative to its
         // EBR, so 1 means sector 2049; the link is relative to the container, so 2048 means the
         // EBR at 4096.
         putEntry(img, 0, 0, entry(0x05, 2048, 40960));
         putEntry(img, 2048, 0, entry(0x83, 1, 100));
         putEntry(img, 2048, 2, entry(0x05, 2048, 4096));
         putEntry(img, 4096, 0, entry(0x83, 1, 200));
       },
       false},
      {"a logical in the third entry between two others",
       [](const std::string& img) {
         // The EBR at 2048 holds partitions at 2049 and 3072 with the link to 6144 between them.
         // Both are numbered before the link is followed, so the one at 6145 comes last.
         putEntry(img, 0, 0, entry(0x0F, 2048, 40960));
         putEntry(img, 2048, 0, entry(0x83, 1, 100));
         putEntry(img, 2048, 1, entry(0x05, 4096, 2048));
         putEntry(img, 2048, 2, entry(0x07, 1024, 512));
         putEntry(img, 6144, 0, entry(0x0C, 1, 100));
       },
       false},
      {"a primary of type 0 with a start and a size",
       [](const std::string& img) {
         // The size decides whether an MBR entry counts, not the type: slot 3 is listed although
         // its type is 0.
         putEntry(img, 0, 0, entry(0x0C, 2048, 4096));
         putEntry(img, 0, 2, entry(0x00, 8192, 4096));
       },
       false},
      {"an empty first entry and a link on",
       [](const std::string& img) {
         // The first EBR holds just a link, in its second entry. The walk must not stop at the
         // empty first entry, or the partition at 4097 would be lost.
         putEntry(img, 0, 0, entry(0x05, 2048, 40960));
         putEntry(img, 2048, 1, entry(0x05, 2048, 4096));
         putEntry(img, 4096, 0, entry(0x83, 1, 100));
       },
       false},
      {"a third entry past the container",
       [](const std::string& img) {
         // The container ends before sector 43008, but the third entry would start at 2048 + 50000
         // = 52048. That is still on the disk, so it is the container's limit that it breaks.
         putEntry(img, 0, 0, entry(0x05, 2048, 40960));
         putEntry(img, 2048, 0, entry(0x83, 1, 100));
         putEntry(img, 2048, 2, entry(0x83, 50000, 100));
       },
       true},
      {"a second link",
       [](const std::string& img) {
         // Two links leave the same EBR, to 4096 and to 6144, and a partition waits behind each. A
         // chain has one successor, so the list cannot be vouched for.
         putEntry(img, 0, 0, entry(0x05, 2048, 40960));
         putEntry(img, 2048, 0, entry(0x05, 2048, 100));
         putEntry(img, 2048, 1, entry(0x05, 4096, 100));
         putEntry(img, 4096, 0, entry(0x83, 1, 50));
         putEntry(img, 6144, 0, entry(0x83, 1, 50));
       },
       true},
      {"two extended containers",
       [](const std::string& img) {
         // Both containers hold a valid EBR with one logical partition, at 2049 and at 8193.
         putEntry(img, 0, 0, entry(0x05, 2048, 4096));
         putEntry(img, 0, 1, entry(0x05, 8192, 4096));
         putEntry(img, 2048, 0, entry(0x83, 1, 100));
         putEntry(img, 8192, 0, entry(0x83, 1, 100));
       },
       true},
  };
  vctest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string img = dir / "entries.img";
    // Starts from an empty file, so that no entry of the previous case is carried over.
    std::filesystem::remove(img);
    vctest::makeSparse(img, 32 * kMiB);
    c.make(img);
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.IsIncomplete(), c.incomplete);
    std::vector<std::string> mine;
    for (uint32_t slot = 1; slot < 16; ++slot) {
      const QMX::Partition* p = table.GetPartitionBySlot(slot);
      if (!p) continue;
      char line[64];
      std::snprintf(line, sizeof line, "%u %llu %llu 0x%x", slot, static_cast<unsigned long long>(p->GetFirstLBA()),
                    static_cast<unsigned long long>(p->GetLengthLBA()), static_cast<unsigned>(p->GetType()));
      mine.push_back(line);
    }
    const std::vector<std::string> listed = partxData(img);
    if (c.incomplete) {
      // Where the readers disagree there is no single right list; the table may find fewer
      // partitions than partx but not more.
      EXPECT_LE(mine.size(), listed.size());
    } else {
      EXPECT_EQ(mine, listed);
    }
  }
}

TEST(MbrChainTest, AtMost125ExtendedBootRecords) {
  vctest::TempDir dir;
  // The limit itself and one above it.
  for (int ebrs : {125, 126}) {
    const std::string img = dir / ("chain" + std::to_string(ebrs));
    makeChain(img, ebrs);
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    const bool loaded = table.Load();
    EXPECT_EQ(loaded, ebrs == 125);
    if (loaded) {
      EXPECT_EQ(table.GetPartitionCount(), 125u);
      // The 125th logical is slot 5 + 124 = 129. Its EBR is at 2048 + 248 = 2296 and the partition
      // one sector further.
      EXPECT_EQ(table.GetPartitionBySlot(129)->GetFirstLBA(), 2048u + 2 * 124 + 1);
    } else {
      // A chain that is too long fails the load as a whole and leaves no partitions, whereas a bad
      // link keeps those already found.
      EXPECT_EQ(table.LastError().kind, TableError::Kind::ChainTooLong);
      EXPECT_EQ(table.GetPartitionCount(), 0u);
    }
  }
}

TEST(MbrChainTest, AnEbrWithTwoPartitionsAndNoLinkIsReadOnce) {
  vctest::TempDir dir;
  const std::string img = dir / "twice.img";
  makeChain(img, 1);
  // Puts a second partition where the link would be. It starts at 2048 + 100 = 2148 and is listed
  // although the container is just two sectors long. Taken for a link as well, it would lead the
  // walk astray.
  writeAt(img, 2048 * 512 + 446 + 16, entry(0x83, 100, 10));
  DiskDevice dev(img, nullptr);
  MbrPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  EXPECT_EQ(table.GetPartitionCount(), 2u);
  EXPECT_EQ(table.GetPartitionBySlot(6)->GetFirstLBA(), 2148u);
}

TEST(MbrDeclineTest, ProtectiveEntryMissingSignatureAndUnreadableDisk) {
  vctest::TempDir dir;
  const std::string img = dir / "disk.img";
  vctest::makeSparse(img, kMiB);
  {
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    EXPECT_FALSE(table.Load());  // no boot signature
    // A disk without a boot signature is simply not an MBR disk: Load declines and records no
    // error. The tiny image below, by contrast, cannot be read and does record one.
    EXPECT_FALSE(table.LastError());
  }
  // One 0xEE entry in any position marks the disk as GPT; here it is the second, behind an
  // ordinary partition that must not be listed either.
  writeSector(img, 0, entry(0x0C, 2048, 10), entry(0xEE, 1, 100));
  {
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    EXPECT_FALSE(table.Load());
    EXPECT_EQ(table.GetPartitionCount(), 0u);
  }
  const std::string tiny = dir / "tiny.img";
  // 100 bytes are less than the one sector that Load has to read.
  vctest::makeSparse(tiny, 100);
  DiskDevice dev(tiny, nullptr);
  MbrPartitionTable table(&dev);
  EXPECT_FALSE(table.Load());
  EXPECT_EQ(table.LastError().kind, TableError::Kind::Read);
  EXPECT_EQ(table.LastError().message, "Load: Read MBR failed");
}

TEST(MbrProtectiveTest, CoversTheDiskUpTo32Bits) {
  vctest::TempDir dir;
  struct {
    uint64_t sectors;
    // The entry starts at sector 1, so it covers one sector less than the disk: 999,999 of
    // 1,000,000. With 2^33 sectors the count no longer fits 32 bits and stays at the maximum.
    uint32_t count;
  } cases[] = {{1000000, 999999}, {uint64_t{1} << 33, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    const std::string img = dir / "disk.img";
    vctest::makeSparse(img, c.sectors * 512);
    writeSector(img, 0, entry(0x07, 2048, 4096), std::string(16, '\0'));
    // Stands in for boot code, which the protective MBR must take over from the disk's current
    // sector 0. It goes to the first four bytes and so leaves the entries at 446 intact.
    writeAt(img, 0, "BOOT");
    DiskDevice dev(img, nullptr);
    MbrPartitionTable table(&dev);
    ASSERT_TRUE(table.Load());
    const QMX::MbrHeader mbr = table.MakeProtectiveMbr();
    const QMX::MbrPartitionEntry first = mbr.entries[0];  // a copy: packed fields do not bind
    const uint32_t firstSector = first.firstSector, sectorCount = first.sectorCount;
    const uint16_t signature = mbr.bootSignature;
    EXPECT_EQ(first.type, 0xEE);
    EXPECT_EQ(firstSector, 1u);
    EXPECT_EQ(sectorCount, c.count);
    EXPECT_EQ(signature, 0xAA55);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mbr.bootCode), 4), "BOOT");
  }
}

}  // namespace
