/*
 * Checks GPT loading against disk images partitioned by sgdisk, with sfdisk and sgdisk output as
 * the independent reference. The common pattern is to build an image, damage or rewrite bytes in
 * it, then load a table and look at the result. Which header won is read from the loaded header's
 * own sector number: 1 for the main one, the disk's last sector for the backup. Tests of a
 * deliberate field change must renew the checksums, or the table would be refused for the CRC
 * instead of for the field. Fixture tests share one image path and one device, and the device has
 * to exist before the table that reads through it.
 */
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "FuncLayer/DailyLogFile.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/CRC32.h"
#include "FuncLayer/LibPartitionTable/GUID.h"
#include "FuncLayer/LibPartitionTable/GptPartition.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

using QMX::GptPartition;
using QMX::GptPartitionTable;
using vctest::le32;
using vctest::le64;
using vctest::putLe32;
using vctest::putLe64;
using vctest::readAt;
using vctest::writeAt;

constexpr uint64_t kMiB = 1 << 20;
// 64 MiB in 512-byte sectors is 131072, so the last sector, home of the backup header, is 131071.
constexpr uint64_t kSectors = 64 * kMiB / 512;
constexpr uint64_t kBackupSector = kSectors - 1;

// Entry 1 lies behind entry 2; entries 3 and 4 are empty.
void makeGptDisk(const std::string& img) {
  // Slot 2 covers sectors 2048 to 18431, slot 1 30720 to 38911 and slot 5 49152 to 57343. Slot
  // order and disk order therefore differ, and tests rely on these exact numbers.
  vctest::ToolResult r = vctest::runTool({"sgdisk", "-o",                                      //
                                          "-n", "2:2048:+8M", "-t", "2:0700", "-c", "2:data",  //
                                          "-n", "1:30720:+4M", "-t", "1:8300", "-c", "1:linux",
                                          "-n", "5:49152:+4M", "-t", "5:ef00", "-c", "5:esp", img});
  ASSERT_EQ(r.status, 0) << r.out;
}

// Narrows each 16-bit unit to a char, which is right only for ASCII names such as those used here.
// A name that fills the whole array needs no terminator.
std::string name(const QMX::GptPartitionEntry& e) {
  std::string out;
  for (uint16_t c : e.name) {
    if (!c) break;
    out += static_cast<char>(c);
  }
  return out;
}

// Returns the rest of the line after the label, or an empty string if the label is absent. The
// label goes into the regex unescaped, so it must hold no special characters.
std::string field(const std::string& text, const std::string& label) {
  std::smatch m;
  std::regex re(label + ": ([^\n]*)");
  return std::regex_search(text, m, re) ? m[1].str() : std::string();
}

// Header bytes of `sector` with `patch` applied and the header CRC renewed.
void patchHeader(const std::string& img, uint64_t sector, const std::function<void(std::string&)>& patch) {
  std::string h = readAt(img, sector * 512, 512);
  patch(h);
  // The header CRC is defined with its own field taken as zero, so the field is cleared before the
  // sum is made.
  putLe32(h, 16, 0);
  // The length summed is the header size stored at byte 12, read after the patch has run.
  putLe32(h, 16, CRC32::chksum(reinterpret_cast<const unsigned char*>(h.data()), le32(h, 12)));
  writeAt(img, sector * 512, h);
}

class GptTableTest : public ::testing::Test {
 protected:
  void SetUp() override { vctest::fromTemplate("gpt-disk", 64 * kMiB, makeGptDisk, img); }

  // The table gets a raw pointer to the device, so the fixture owns the device and keeps it alive
  // for the test body. A second call replaces the device, so a table from an earlier call must not
  // read through it any more.
  std::unique_ptr<GptPartitionTable> load() {
    dev = std::make_unique<DiskDevice>(img, nullptr);
    auto t = std::make_unique<GptPartitionTable>(dev.get());
    loaded = t->Load();
    return t;
  }

  vctest::TempDir dir;
  std::string img = dir / "disk.img";
  std::unique_ptr<DiskDevice> dev;
  bool loaded = false;
};

TEST_F(GptTableTest, MatchesSfdiskAndSgdisk) {
  auto table = load();
  ASSERT_TRUE(loaded);
  const nlohmann::json sfdisk = vctest::sfdiskTable(img);
  ASSERT_EQ(sfdisk["partitions"].size(), 3u);
  EXPECT_EQ(table->GetPartitionCount(), 3u);
  // Partitions are paired by the slot number in the device node, not by list position, since the
  // table's index order is by first sector.
  for (const auto& p : sfdisk["partitions"]) {
    const uint32_t slot = vctest::nodeNumber(p["node"]);
    auto* mine = dynamic_cast<GptPartition*>(table->GetPartitionBySlot(slot));
    ASSERT_NE(mine, nullptr) << slot;
    EXPECT_EQ(mine->GetFirstLBA(), p["start"].get<uint64_t>());
    EXPECT_EQ(mine->GetLengthLBA(), p["size"].get<uint64_t>());
    EXPECT_EQ(QMX::GUID::ToString(mine->GetEntry().typeGuid), p["type"].get<std::string>());
    EXPECT_EQ(QMX::GUID::ToString(mine->GetEntry().uniqueGuid), p["uuid"].get<std::string>());
    EXPECT_EQ(name(mine->GetEntry()), p["name"].get<std::string>());
  }
  vctest::ToolResult info = vctest::runTool({"sgdisk", "-i", "5", img});
  auto* esp = dynamic_cast<GptPartition*>(table->GetPartitionBySlot(5));
  EXPECT_EQ(field(info.out, "Partition unique GUID"), QMX::GUID::ToString(esp->GetEntry().uniqueGuid));
  // Sector 49152 times 512 bytes is exactly 24 MiB, hence the fixed suffix.
  EXPECT_EQ(field(info.out, "First sector"), std::to_string(esp->GetFirstLBA()) + " (at 24.0 MiB)");
  vctest::ToolResult print = vctest::runTool({"sgdisk", "-p", img});
  EXPECT_NE(print.out.find("First usable sector is " + std::to_string(table->GetFirstUsableLBA()) +
                           ", last usable sector is " + std::to_string(table->GetLastUsableLBA())),
            std::string::npos)
      << print.out;
}

TEST_F(GptTableTest, IndexOrderIsFirstSectorOrderAndPartitionsStayValid) {
  auto table = load();
  ASSERT_TRUE(loaded);
  QMX::Partition* first = table->GetPartition(0);
  EXPECT_EQ(first->GetSlot(), 2u);
  EXPECT_EQ(table->GetPartition(1)->GetSlot(), 1u);
  EXPECT_EQ(table->GetPartition(2)->GetSlot(), 5u);
  EXPECT_EQ(table->GetPartitionCount(), 3u);
  // The same pointer must come back after other lookups, so callers may hold on to a partition
  // while the table lives.
  EXPECT_EQ(table->GetPartition(0), first);
  EXPECT_EQ(first->GetFirstLBA(), 2048u);
  EXPECT_EQ(table->GetPartitionBySlot(3), nullptr);
  // An index past the end gives null and a line in the log file, with nothing on stdout.
  vctest::DailyLogFile log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(table->GetPartition(3), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(log.text().find("Partition index out of range"), std::string::npos) << log.text();
}

TEST_F(GptTableTest, DamagedMainHeaderOrArrayFallsBackToTheBackup) {
  // Byte 60 of the header is covered by the header CRC. Byte 130 of the array lies in the second
  // 128-byte entry and is covered by the array CRC stored in the header.
  const std::pair<const char*, uint64_t> damage[] = {{"header", 512 + 60}, {"array", 2 * 512 + 130}};
  for (const auto& [what, offset] : damage) {
    vctest::fromTemplate("gpt-disk", 64 * kMiB, makeGptDisk, img);
    // Flipped, not set: the byte may be part of a random GUID that already
    // holds any given value.
    writeAt(img, offset, std::string(1, static_cast<char>(~readAt(img, offset, 1)[0])));
    auto table = load();
    ASSERT_TRUE(loaded) << what;
    EXPECT_EQ(table->GetMainHeader().myLBA, kBackupSector) << what;
    EXPECT_EQ(table->GetPartitionCount(), 3u) << what;
    EXPECT_EQ(table->GetPartitionBySlot(1)->GetFirstLBA(), 30720u) << what;
  }
}

// Without a usable header in sector 1 or in the last sector there is no GPT.
TEST_F(GptTableTest, ZeroedMainAndBackupHeadersAreNotAGpt) {
  writeAt(img, 512, std::string(512, '\0'));
  writeAt(img, kBackupSector * 512, std::string(512, '\0'));
  auto table = load();
  EXPECT_FALSE(loaded);
  // A disk without GPT is a normal outcome: Load returns false but no error is set.
  EXPECT_FALSE(table->LastError());
  EXPECT_EQ(table->GetPartitionCount(), 0u);
}

// The main header is unusable and names no usable backup: the backup is found
// in the disk's last sector, where the format puts it, as sfdisk finds it.
TEST(GptBackupTest, BackupInTheLastSectorIsFoundWhateverTheMainHeaderSays) {
  auto dd = [](const std::string& img, std::vector<std::string> args) {
    // Without notrunc, dd would cut the image off after the block it writes. With bs=512, seek=1
    // addresses sector 1.
    args.insert(args.begin(), {"dd", "of=" + img, "bs=512", "conv=notrunc", "status=none"});
    const vctest::ToolResult r = vctest::runTool(args);
    ASSERT_EQ(r.status, 0) << r.out;
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"zeroed", [&](const std::string& img) { dd(img, {"if=/dev/zero", "seek=1", "count=1"}); }},
      {"garbage", [&](const std::string& img) { writeAt(img, 512, vctest::patternBytes(512, 9)); }},
      {"alternate LBA damaged, CRC stale", [](const std::string& img) { writeAt(img, 512 + 32, "\x10\x27"); }},
      {"array damaged, alternate LBA wrong",
       [](const std::string& img) {
         // This is the low byte of the first entry's last sector, 18431 or 0x47FF, so the change
         // breaks the array CRC.
         writeAt(img, 2 * 512 + 40, "\x01");
         // The header itself stays valid but names sector 10000 as its backup, which lies inside
         // the partition and holds no header.
         patchHeader(img, 1, [](std::string& h) { putLe64(h, 32, 10000); });
       }},
  };
  vctest::TempDir dir;
  for (const auto& c : cases) {
    const std::string img = dir / "d.img";
    ASSERT_EQ(vctest::runTool({"truncate", "-s", "64M", img}).status, 0);
    // The image file is reused between rounds; -o writes a new empty table over the previous
    // damage.
    const vctest::ToolResult made = vctest::runTool({"sgdisk", "-o", "-n", "1:2048:+8M", img});
    ASSERT_EQ(made.status, 0) << made.out;
    c.damage(img);

    DiskDevice dev(img, nullptr);
    GptPartitionTable table(&dev);
    ASSERT_TRUE(table.Load()) << c.name;
    EXPECT_EQ(table.GetMainHeader().myLBA, kBackupSector) << c.name;
    const nlohmann::json sfdisk = vctest::sfdiskTable(img);
    ASSERT_EQ(sfdisk["partitions"].size(), 1u) << c.name;
    ASSERT_EQ(table.GetPartitionCount(), 1u) << c.name;
    EXPECT_EQ(table.GetPartition(0)->GetFirstLBA(), sfdisk["partitions"][0]["start"].get<uint64_t>()) << c.name;
    EXPECT_EQ(table.GetPartition(0)->GetLengthLBA(), sfdisk["partitions"][0]["size"].get<uint64_t>()) << c.name;
  }
}

// Each header field out of bounds, under a valid CRC: the header is refused.
TEST_F(GptTableTest, HeaderFieldsOutOfBoundsAreRefused) {
  // The array is 128 entries of 128 bytes, 32 sectors. Starting at kSectors - 8 it would run 24
  // sectors past the end, and starting at 40 it would reach into the usable area. A count of
  // 0x02000000 times 128 is 2^32, which becomes 0 in 32-bit arithmetic and would pass a size check
  // done that way.
  const std::pair<const char*, std::function<void(std::string&)>> cases[] = {
      {"entry size 64", [](std::string& h) { putLe32(h, 84, 64); }},
      {"entry size 100", [](std::string& h) { putLe32(h, 84, 100); }},
      {"entry count huge", [](std::string& h) { putLe32(h, 80, 0x10000000); }},
      {"count x size wraps 32 bits", [](std::string& h) { putLe32(h, 80, 0x02000000); }},
      {"array past the end", [](std::string& h) { putLe64(h, 72, kSectors - 8); }},
      {"array over the usable area", [](std::string& h) { putLe64(h, 72, 40); }},
      {"last usable past the end", [](std::string& h) { putLe64(h, 48, kSectors); }},
      {"first usable after last", [](std::string& h) { putLe64(h, 40, le64(h, 48) + 1); }},
      {"own sector wrong", [](std::string& h) { putLe64(h, 24, le64(h, 24) + 1); }},
      {"signature", [](std::string& h) { h[0] = 'X'; }},
  };
  for (const auto& [what, patch] : cases) {
    vctest::fromTemplate("gpt-disk", 64 * kMiB, makeGptDisk, img);
    // With only the main header patched the backup must take over; once both carry the same bad
    // field, nothing is left to load.
    patchHeader(img, 1, patch);
    auto table = load();
    ASSERT_TRUE(loaded) << what;
    EXPECT_EQ(table->GetMainHeader().myLBA, kBackupSector) << what;

    patchHeader(img, kBackupSector, patch);
    table = load();
    EXPECT_FALSE(loaded) << what;
    EXPECT_FALSE(table->LastError()) << what;
  }
}

TEST_F(GptTableTest, EntriesOfAnotherSizeAreReadAtThatSize) {
  std::string array = readAt(img, 2 * 512, 128 * 128);
  // 64 entries of 256 bytes take the same 16384 bytes as 128 of 128, so the array still fits its
  // 32 sectors. Each old entry fills the first half of a wide one and the rest stays zero.
  std::string wide(64 * 256, '\0');
  for (size_t i = 0; i < 64; ++i) wide.replace(i * 256, 128, array, i * 128, 128);
  writeAt(img, 2 * 512, wide);
  patchHeader(img, 1, [&](std::string& h) {
    putLe32(h, 80, 64);
    putLe32(h, 84, 256);
    putLe32(h, 88, CRC32::chksum(reinterpret_cast<const unsigned char*>(wide.data()), wide.size()));
  });
  // With the backup gone, a successful load can only come from the rewritten main table.
  writeAt(img, kBackupSector * 512, std::string(512, '\0'));
  auto table = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(table->GetMainHeader().myLBA, 1u);
  ASSERT_EQ(table->GetPartitionCount(), 3u);
  // Slot 5 now starts at byte 1024 of the array. Read with a 128-byte step, it would be taken from
  // byte 512, which belongs to the empty slot 3.
  EXPECT_EQ(table->GetPartitionBySlot(5)->GetFirstLBA(), 49152u);
}

TEST_F(GptTableTest, EntriesOutsideTheUsableAreaAreNotPartitions) {
  std::string array = readAt(img, 2 * 512, 128 * 128);
  putLe64(array, 0 * 128 + 40, kSectors + 100);  // entry 1 ends past the disk
  putLe64(array, 4 * 128 + 32, le64(array, 4 * 128 + 40) + 1);  // entry 5 ends before it starts
  writeAt(img, 2 * 512, array);
  // The array CRC is renewed too, so the main table stays in use and the two bad entries are
  // dropped one by one, leaving slot 2.
  patchHeader(img, 1, [&](std::string& h) {
    putLe32(h, 88, CRC32::chksum(reinterpret_cast<const unsigned char*>(array.data()), array.size()));
  });
  auto table = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(table->GetMainHeader().myLBA, 1u);
  EXPECT_EQ(table->GetPartitionCount(), 1u);
  EXPECT_EQ(table->GetPartition(0)->GetSlot(), 2u);
}

TEST(GptLargeDiskTest, PartitionBeyond2TiBIsReadAtItsPlace) {
  vctest::TempDir dir;
  const std::string img = dir / "large.img";
  const uint64_t beyond = 4999999488;  // past 2^32 sectors, 2048-aligned
  // The operand is widened first because 3 shifted by 40 does not fit an int.
  vctest::makeSparse(img, uint64_t{3} << 40);
  vctest::ToolResult r = vctest::runTool(
      {"sgdisk", "-o", "-n", "1:2048:+1M", "-n", "2:" + std::to_string(beyond) + ":+1M", img});
  ASSERT_EQ(r.status, 0) << r.out;
  writeAt(img, beyond * 512, "far away");

  DiskDevice dev(img, nullptr);
  GptPartitionTable table(&dev);
  ASSERT_TRUE(table.Load());
  QMX::Partition* far = table.GetPartitionBySlot(2);
  ASSERT_NE(far, nullptr);
  // Cut to 32 bits the start would be 705032192, so a narrowed sector number shows up here.
  EXPECT_EQ(far->GetFirstLBA(), beyond);
  const nlohmann::json sfdisk = vctest::sfdiskTable(img);
  EXPECT_EQ(sfdisk["partitions"][1]["start"].get<uint64_t>(), beyond);
  EXPECT_EQ(far->GetLengthLBA(), sfdisk["partitions"][1]["size"].get<uint64_t>());
  char sector[512];
  // Reading the marker back through the device checks that the large sector number also survives
  // the conversion to a byte offset.
  ASSERT_EQ(dev.ReadSector(sector, far->GetFirstLBA(), 1), 1u);
  EXPECT_EQ(std::string(sector, 8), "far away");
}

}  // namespace
