/*
 * Feeds GptTargetHeaders::Make a source header, a target size in sectors, a sector size and the
 * highest sector in use, then checks the primary and backup headers it returns. The expected
 * positions all follow from the array size: the backup header takes the last sector, its entry
 * array lies right before it, and the usable area ends one sector earlier. Input that cannot be
 * laid out this way must give an empty result.
 */
#include "FuncLayer/LibPartitionTable/GptTargetHeaders.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FuncLayer/LibPartitionTable/CRC32.h"

namespace {

// The main header of a 1,000,000-sector disk as the partitioning tools write it.
QMX::GPTHeader mainHeader() {
  QMX::GPTHeader h{};
  std::memcpy(h.signature, "EFI PART", 8);
  h.revision = QMX::kGptRevision;
  h.headerSize = 92;
  h.myLBA = 1;
  h.alternateLBA = 999'999;
  // The entry array takes 128 x 128 bytes, or 32 sectors from sector 2, so 34 is the first sector
  // after it.
  h.firstUsableLBA = 34;
  h.lastUsableLBA = 999'966;
  h.entriesLBA = 2;
  h.numEntries = 128;
  h.entrySize = 128;
  h.entriesCrc = 0x12345678;
  return h;
}

// The checksum is defined over the header with its own CRC field zeroed. The header is taken by
// value, so clearing the field leaves the caller's copy intact.
bool crcHolds(QMX::GPTHeader h) {
  const uint32_t stored = h.headerCrc;
  h.headerCrc = 0;
  return CRC32::chksum(reinterpret_cast<const unsigned char*>(&h), h.headerSize) == stored;
}

TEST(GptTargetHeaders, MovesTheBackupToTheEndOfALargerDisk) {
  const auto h = GptTargetHeaders::Make(mainHeader(), 2'000'000, 512, 500'000);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->arrayBlocks, 32u);
  EXPECT_EQ(h->primary.myLBA, 1u);
  EXPECT_EQ(h->primary.alternateLBA, 1'999'999u);
  EXPECT_EQ(h->primary.entriesLBA, 2u);
  EXPECT_EQ(h->primary.lastUsableLBA, 1'999'966u);
  EXPECT_EQ(h->backup.myLBA, 1'999'999u);
  EXPECT_EQ(h->backup.alternateLBA, 1u);
  EXPECT_EQ(h->backup.entriesLBA, 1'999'967u);
  EXPECT_EQ(h->backup.lastUsableLBA, 1'999'966u);
  EXPECT_EQ(h->backup.entriesCrc, 0x12345678u);
  EXPECT_TRUE(crcHolds(h->primary));
  EXPECT_TRUE(crcHolds(h->backup));
}

TEST(GptTargetHeaders, SizesTheBackupArrayFromEntriesAndBlockSize) {
  QMX::GPTHeader source = mainHeader();
  source.numEntries = 56;   // 56 x 128 bytes: 14 blocks of 512, 2 of 4096
  source.firstUsableLBA = 16;
  auto small = GptTargetHeaders::Make(source, 10'000, 512, 9'000);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->backup.entriesLBA, 10'000u - 1 - 14);
  EXPECT_EQ(small->primary.lastUsableLBA, 10'000u - 1 - 14 - 1);
  // With 4096-byte blocks the 7168 bytes round up to 2 blocks, sectors 2 and 3, so 6 is still
  // clear of the array.
  source.firstUsableLBA = 6;
  auto large = GptTargetHeaders::Make(source, 10'000, 4096, 9'000);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->backup.entriesLBA, 10'000u - 1 - 2);
}

// The source places its array at 999,967; the new primary must point to sector 2 instead of
// copying that.
TEST(GptTargetHeaders, AHeaderReadFromTheBackupBecomesAPrimary) {
  QMX::GPTHeader backup = mainHeader();
  backup.myLBA = 999'999;
  backup.alternateLBA = 1;
  backup.entriesLBA = 999'967;
  const auto h = GptTargetHeaders::Make(backup, 1'000'000, 512, 500'000);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->primary.myLBA, 1u);
  EXPECT_EQ(h->primary.entriesLBA, 2u);
  EXPECT_EQ(h->backup.entriesLBA, 999'967u);
}

TEST(GptTargetHeaders, RefusesWhatDoesNotFit) {
  EXPECT_FALSE(GptTargetHeaders::Make(mainHeader(), 2'000'000, 512, 1'999'967));  // a partition over the backup array
  QMX::GPTHeader crowded = mainHeader();
  crowded.firstUsableLBA = 20;  // the array runs into the usable area
  EXPECT_FALSE(GptTargetHeaders::Make(crowded, 2'000'000, 512, 500'000));
  // On 60 sectors the backup array would start at 27, below both the first usable sector 34 and
  // the used sector 40.
  EXPECT_FALSE(GptTargetHeaders::Make(mainHeader(), 60, 512, 40));
}

}  // namespace
