// The conversion (EOW) state of a volume: the region layout of a new
// conversion, the region queries, the EOW structures written and read back,
// damaged EOW structures refused, and the decrypted view of a volume whose
// conversion stopped half way.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "BitLockerFixtures.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/builder/builder_metadata.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"
#include "SyntheticVolume.h"
#include "support/TempDir.h"

namespace {

using bitlocker::builder::builder_metadata;
using bitlocker::metadata::eow_bitmap_record_t;
using Regions = std::vector<eow_bitmap_record_t>;
using Block = std::vector<uint8_t>;

constexpr uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30, kBlock = 8 * kMiB;

TEST(EowLayout, RegionsOfANewConversion) {
  Regions regions;
  const uint64_t never = 1ull << 62;
  builder_metadata::adjust_eow_bitmaps(100 * kGiB, 4096, 8192, never, {1, 2, 3}, regions);
  ASSERT_EQ(regions.size(), 4u);
  EXPECT_EQ(regions[0].offset, 8192u);
  EXPECT_EQ(regions[0].offset + regions[0].size, 25 * kGiB + 16 * kMiB);
  EXPECT_EQ(regions[1].size, 25 * kGiB);
  EXPECT_EQ(regions[2].size, 25 * kGiB);
  EXPECT_EQ(regions[3].offset + regions[3].size, 100 * kGiB);
  EXPECT_EQ(regions[0].eowbitmap.count, (regions[0].size + kBlock - 1) / kBlock);

  // A metadata block and the relocated boot sectors get regions of their own.
  regions.clear();
  const uint64_t info = 25 * kGiB + 16 * kMiB, vblock = 30 * kGiB;
  builder_metadata::adjust_eow_bitmaps(100 * kGiB, 4096, 8192, vblock, {info, 2, 3}, regions);
  EXPECT_EQ(regions[1].offset, info);
  EXPECT_EQ(regions[1].size, 65536u);
  EXPECT_EQ(regions[2].offset + regions[2].size, vblock);
  EXPECT_EQ(regions[3].offset, vblock);
  EXPECT_EQ(regions[3].size, 8192u);
}

TEST(EowLayout, BitmapsCountBlocksInWholeWords) {
  const eow_bitmap_record_t r(0, 33 * kBlock - 1, kBlock);
  EXPECT_EQ(r.eowbitmap.count, 33u);
  EXPECT_EQ(r.eowbitmap.bits.size(), 8u);
}

// A metadata object with geometry, positions and three regions.
struct Paused {
  builder_metadata md{0x8004};
  Paused() {
    md.volume_ctrl().bytes_per_sector = 512;
    md.volume_ctrl().alloc_size = 4096;
    md.volume_ctrl().volume_size = 64 * kMiB;
    auto& ctrl = md.metadata_ctrl();
    ctrl.information = {{{4 * kMiB, 65536}, {5 * kMiB, 65536}, {6 * kMiB, 65536}}};
    ctrl.vblock = {7 * kMiB, 8192};
    ctrl.eow.information = {{{60 * kMiB, 4096}, {61 * kMiB, 4096}}};
    ctrl.eow.resize(3);
    for (int k = 0; k < 3; ++k) {
      ctrl.eow.bitmap[k] = {uint64_t(62 * kMiB + k * 65536), 0};
      ctrl.eow.convlog[k] = {uint64_t(50 * kMiB + k * kMiB), md.convlog_size()};
    }
    md.regions() = {eow_bitmap_record_t(8192, 7 * kMiB - 8192, kBlock), eow_bitmap_record_t(7 * kMiB, 8192, kBlock),
                    eow_bitmap_record_t(7 * kMiB + 8192, 40 * kMiB, kBlock)};
    md.regions()[2].eowbitmap.set(0);
    md.regions()[2].eowbitmap.set(2);
    md.encrypted_volume_size() = 3 * kMiB;
    for (int k = 0; k < 3; ++k) md.metadata_ctrl().eow.bitmap[k].size = bitmapArea(k).size();
  }
  Block bitmapArea(uint64_t k) {
    Block out;
    EXPECT_TRUE(md.build_eow_bitmap(k, out));
    return out;
  }
};

TEST(EowQueries, MetadataAreasEncryptedSectorsAndProgress) {
  Paused p;
  auto& m = p.md;
  EXPECT_TRUE(m.contains_metadata(4 * kMiB, 512));
  EXPECT_TRUE(m.contains_metadata(4 * kMiB + 65535, 512));
  EXPECT_FALSE(m.contains_metadata(4 * kMiB + 65536, 512));
  EXPECT_TRUE(m.contains_metadata(51 * kMiB, 512));       // a conversion log
  EXPECT_TRUE(m.contains_metadata(62 * kMiB + 65536, 512)); // a bitmap area
  EXPECT_FALSE(m.contains_metadata(60 * kMiB, 512));      // the EOW information is not

  // Above the relocated boot sectors the region bits decide; at and below
  // them the encrypted volume size does.
  EXPECT_TRUE(m.encrypted_from_offset(7 * kMiB + 8192));
  EXPECT_FALSE(m.encrypted_from_offset(7 * kMiB + 8192 + kBlock));
  EXPECT_TRUE(m.encrypted_from_offset(7 * kMiB + 8192 + 2 * kBlock));
  EXPECT_FALSE(m.encrypted_from_offset(7 * kMiB));
  EXPECT_TRUE(m.encrypted_from_offset(2 * kMiB));
  EXPECT_FALSE(m.encrypted_from_offset(60 * kMiB));  // in no region

  EXPECT_FALSE(m.full_encrypted(true));
  EXPECT_FALSE(m.full_decrypted(false));
  m.regions()[2].eowbitmap.clear(0);
  m.regions()[2].eowbitmap.clear(2);
  EXPECT_TRUE(m.full_decrypted(false));
  m.regions()[1].eowbitmap.set(0);
  EXPECT_FALSE(m.full_decrypted(false));
  EXPECT_TRUE(m.full_decrypted(true));  // the relocated boot sectors' region is passed over
  EXPECT_EQ(m.total_block(), 1u + 1u + 5u);
  EXPECT_EQ(m.encrypted_block(), 1u);
}

TEST(EowStructures, WrittenStateReadsBackAndBitmapsCombine) {
  Paused p;
  Block info;
  ASSERT_TRUE(p.md.build_eow_information(info));
  for (bool decrypting : {false, true}) {
    builder_metadata r(0x8004);
    r.volume_ctrl() = p.md.volume_ctrl();
    r.process_of_decrypt() = decrypting;
    ASSERT_TRUE(r.parse_eow_information(bitlocker::parser::ByteView(info)));
    ASSERT_EQ(r.eow_region_count(), 3u);
    for (uint64_t k = 0; k < 3; ++k) {
      Block area = p.bitmapArea(k);
      // Record 1 also has block 1 set: what the two records disagree on is
      // decided by the direction of the paused conversion.
      const size_t header = 4096, z = (area.size() - header) / 2;
      if (k == 2) {
        area[header + z + 36] |= 0x02;
        uint32_t zero = 0;
        std::memcpy(area.data() + header + z + 32, &zero, 4);
        const uint32_t crc = utils::crc32(area.data() + header + z, z);
        std::memcpy(area.data() + header + z + 32, &crc, 4);
      }
      uint64_t index = 99, recordSize = 0;
      ASSERT_TRUE(r.parse_eow_bitmap_header(bitlocker::parser::ByteView(area.data(), header), index, recordSize));
      EXPECT_EQ(index, k);
      ASSERT_TRUE(r.parse_eow_bitmap_record(bitlocker::parser::ByteView(area.data() + header, 2 * recordSize), k));
      Block log;
      ASSERT_TRUE(p.md.build_convlog(3 * kMiB, k, log));
      ASSERT_TRUE(r.parse_convlog(bitlocker::parser::ByteView(log), k)) << k;
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r.regions()[k].offset, p.md.regions()[k].offset);
      EXPECT_EQ(r.regions()[k].size, p.md.regions()[k].size);
    }
    EXPECT_TRUE(r.regions()[2].eowbitmap.get(0));
    EXPECT_TRUE(r.regions()[2].eowbitmap.get(2));
    EXPECT_EQ(r.regions()[2].eowbitmap.get(1), !decrypting);
    EXPECT_EQ(r.encrypted_volume_size(), 3 * kMiB);
  }
}

TEST(EowStructures, DamagedStructuresAreRefused) {
  Paused p;
  Block info;
  p.md.build_eow_information(info);
  auto parsesInfo = [&](Block b) {
    builder_metadata r(0x8004);
    r.volume_ctrl() = p.md.volume_ctrl();
    return r.parse_eow_information(bitlocker::parser::ByteView(b));
  };
  EXPECT_TRUE(parsesInfo(info));
  Block b = info;
  b[0] ^= 1;  // signature
  EXPECT_FALSE(parsesInfo(b));
  b = info;
  b[60] ^= 1;  // a bitmap offset under the CRC
  EXPECT_FALSE(parsesInfo(b));
  b = info;
  b[0x20] = 0xFF;  // region count past the block, CRC renewed
  std::memset(b.data() + 0x24, 0, 4);
  const uint32_t crc = utils::crc32(b.data(), 56);
  std::memcpy(b.data() + 0x24, &crc, 4);
  EXPECT_FALSE(parsesInfo(b));

  // A bitmap header naming a region past the region count, and one whose
  // region lies past the volume, each with a valid CRC.
  builder_metadata r(0x8004);
  r.volume_ctrl() = p.md.volume_ctrl();
  ASSERT_TRUE(r.parse_eow_information(bitlocker::parser::ByteView(info)));
  for (auto [field, value] : {std::pair{0x10, 7ull}, {0x14, 63 * kMiB}}) {
    Block area = p.bitmapArea(0);
    std::memcpy(area.data() + field, &value, field == 0x10 ? 4 : 8);
    std::memset(area.data() + 0x38, 0, 4);
    const uint32_t c = utils::crc32(area.data(), 4096);
    std::memcpy(area.data() + 0x38, &c, 4);
    uint64_t k, z;
    EXPECT_FALSE(r.parse_eow_bitmap_header(bitlocker::parser::ByteView(area.data(), 4096), k, z)) << field;
  }
  // Records of the wrong size, or counting another number of blocks.
  Block area = p.bitmapArea(2);
  uint64_t k, z;
  ASSERT_TRUE(r.parse_eow_bitmap_header(bitlocker::parser::ByteView(area.data(), 4096), k, z));
  EXPECT_FALSE(r.parse_eow_bitmap_record(bitlocker::parser::ByteView(area.data() + 4096, z), k));
  EXPECT_FALSE(r.parse_eow_bitmap_record(bitlocker::parser::ByteView(area.data() + 4096, 2 * z), 3));
}

// A synthetic volume whose region above the relocated boot sectors had its
// second 8 MiB block never encrypted: the decrypted view follows the region
// bits there (and the encrypted volume size below the relocated sectors),
// so it still equals the original.
TEST(EowPlainVolume, BlocksNotYetEncryptedAreReadAsTheyAre) {
  vctest::TempDir dir;
  const std::string original = dir / "original.img", volume = dir / "bitlocker.img";
  vctest::makeSparse(original, 24 * kMiB);
  ASSERT_EQ(vctest::runTool({"mkntfs", "-F", "-Q", "-q", original}).status, 0);
  vctest::copySparse(original, volume);
  const auto built = vctest::bitlocker::makeBitLockerVolume(volume, {0x8004, "eow-test-pw", kMiB});
  ASSERT_EQ(built.error, "");
  const uint64_t region = kMiB + 8192;
  // Block 1 of the region back in the clear, as a paused conversion leaves it.
  vctest::writeAt(volume, region + kBlock, vctest::readAt(original, region + kBlock, kBlock));

  const int fd = ::open(volume.c_str(), O_RDONLY | O_CLOEXEC);
  bitlocker::BitLockerManager engine;
  engine.SetVolume(fd, 0);
  ASSERT_EQ(bitlocker::Unlock(engine, {bitlocker::Credential::Kind::Password, "eow-test-pw"}),
            bitlocker::BitLockerError::None);
  auto& m = engine.metadata();
  // The relocated boot sectors are a region of their own.
  m.regions() = {eow_bitmap_record_t(kMiB, 8192, kBlock), eow_bitmap_record_t(region, 24 * kMiB - region, kBlock)};
  m.metadata_ctrl().eow.resize(2);
  m.regions()[0].eowbitmap.set(0);
  m.regions()[1].eowbitmap.set(0);
  m.regions()[1].eowbitmap.set(2);
  auto plain = bitlocker::PlainVolume::Open(engine, nullptr, 2);
  ASSERT_TRUE(plain);
  Block bytes(plain->Size());
  ASSERT_TRUE(plain->ReadAt(bytes.data(), bytes.size(), 0));
  const std::string expected = vctest::readAt(original, 0, 24 * kMiB);
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected.data(), bytes.size()));
  // Without the bits the clear block would be "decrypted" into garbage.
  m.regions()[1].eowbitmap.set(1);
  ASSERT_TRUE(plain->ReadAt(bytes.data(), kBlock, region + kBlock));
  EXPECT_NE(0, std::memcmp(bytes.data(), expected.data() + region + kBlock, kBlock));
  ::close(fd);
}

}  // namespace
