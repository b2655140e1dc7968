// A damaged metadata block is refused, never trusted: single-byte changes in
// the three copies of a Windows-made volume (with and without a repaired
// CRC-32), each refused with a clear reason or read as the ordinary value it
// is, and an exhaustive sweep over the used part that must never crash.
// The startup-key volume opens with its key file, so no case pays for a
// password derivation.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "BitLockerFixtures.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/crypto/AesCcm.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/utils/Utils.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using Block = std::vector<uint8_t>;

// A sparse copy of the startup-key volume holding only what an unlock reads:
// the boot sector and the three metadata blocks.
class MetadataCopy {
 public:
  MetadataCopy() {
    const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
    const int in = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    size_ = uint64_t(::lseek(in, 0, SEEK_END));
    boot_.resize(512);
    EXPECT_EQ(::pread(in, boot_.data(), 512, 0), 512);
    bitlocker::metadata::fve_boot_sector bs;
    std::memcpy(&bs, boot_.data(), sizeof bs);
    for (int i = 0; i < 3; ++i) {
      offsets_[i] = bs.information_offset[i];
      block_.resize(65536);
      EXPECT_EQ(::pread(in, block_.data(), block_.size(), off_t(offsets_[i])), 65536);
    }
    ::close(in);
    path_ = dir_ / "volume.img";
    vctest::makeSparse(path_, size_);
  }

  const Block& block() const { return block_; }
  size_t usedSize() const { return size_t(block_[8] | block_[9] << 8) * 16; }

  // Writes the boot sector and `copies` of `block` (the others unchanged).
  void write(const Block& block, const std::vector<int>& copies = {0, 1, 2}, const Block* boot = nullptr) {
    const int out = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    const Block& b = boot ? *boot : boot_;
    EXPECT_EQ(::pwrite(out, b.data(), b.size(), 0), ssize_t(b.size()));
    for (int i = 0; i < 3; ++i) {
      const Block& which = std::find(copies.begin(), copies.end(), i) != copies.end() ? block : block_;
      EXPECT_EQ(::pwrite(out, which.data(), which.size(), off_t(offsets_[i])), 65536);
    }
    ::close(out);
  }

  // Unlocks a fresh engine with the volume's key file; `vmk` receives the
  // volume master key when it opened.
  BitLockerError unlock(Block* vmk = nullptr) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    bitlocker::BitLockerManager engine;
    engine.SetVolume(fd, 0);
    const BitLockerError e =
        bitlocker::Unlock(engine, {bitlocker::Credential::Kind::StartupKey, vctest::bitlocker::startupKeyPath()});
    if (vmk) *vmk = engine.metadata().vmk_key();
    ::close(fd);
    return e;
  }

  const Block& boot() const { return boot_; }

 private:
  vctest::TempDir dir_;
  std::string path_;
  uint64_t size_ = 0;
  uint64_t offsets_[3] = {};
  Block boot_, block_;
};

// The CRC-32 of the used part, written where the checksum record keeps it.
void repairCrc(Block& b, size_t used) {
  const uint32_t crc = utils::crc32(b.data(), used);
  std::memcpy(b.data() + used + 4, &crc, 4);
}

// A new CRC-32 and a new SHA-256 entry (under the volume master key, with
// the entry's own nonce), as Windows would write the changed block.
void reseal(Block& b, size_t used, const Block& vmk) {
  repairCrc(b, used);
  uint8_t* entry = b.data() + used + 8;
  Block plain(44, 0), cipher, tag;
  const uint16_t header[6] = {44, 0, 1, 1, 0x2005, 0};
  std::memcpy(plain.data(), header, sizeof header);
  utils::sha256(b.data(), used, plain.data() + 12);
  ASSERT_TRUE(bitlocker::ccm_encrypt_aes(Block(entry + 8, entry + 20), vmk, plain, cipher, tag));
  std::memcpy(entry + 20, tag.data(), 16);
  std::memcpy(entry + 36, cipher.data(), cipher.size());
}

// Offset of the first entry of `type` in the block; 0 when there is none.
size_t entryOffset(const Block& b, uint16_t type) {
  uint32_t size;
  std::memcpy(&size, b.data() + 64, 4);
  for (size_t at = 112; at < 64 + size;) {
    uint16_t length, entryType;
    std::memcpy(&length, b.data() + at, 2);
    std::memcpy(&entryType, b.data() + at + 2, 2);
    if (entryType == type) return at;
    if (length < 8) return 0;
    at += length;
  }
  return 0;
}

enum class Repair { None, Crc, Reseal };

// The VMK entry of the startup key (protection type 0x0200).
size_t externalKeyEntry(const Block& b) {
  for (size_t at = entryOffset(b, 2); at && at < b.size();) {
    uint16_t length, type, protection;
    std::memcpy(&length, b.data() + at, 2);
    std::memcpy(&type, b.data() + at + 2, 2);
    std::memcpy(&protection, b.data() + at + 34, 2);
    if (type == 2 && protection == 0x0200) return at;
    if (length < 8) break;
    at += length;
  }
  return b.size();
}

struct Change {
  const char* name;
  std::function<size_t(const Block&)> where;  // offset in the block
  std::function<void(uint8_t&)> how;
  Repair repair;
  BitLockerError expected;
};

constexpr Repair kNone = Repair::None, kCrc = Repair::Crc, kReseal = Repair::Reseal;

TEST(MetadataDamage, EachSingleByteChangeIsRefusedOrReadAsOrdinary) {
  MetadataCopy copy;
  copy.write(copy.block());
  Block vmk;
  ASSERT_EQ(copy.unlock(&vmk), BitLockerError::None);
  const size_t used = copy.usedSize();
  auto at = [](size_t o) { return [o](const Block&) { return o; }; };
  auto flip = [](uint8_t& b) { b ^= 0x01; };
  using bitlocker::metadata::ENTRY_FVEK;
  using bitlocker::metadata::ENTRY_VIRTUALIZED_BLOCK;
  using bitlocker::metadata::ENTRY_VMK;
  const Change changes[] = {
      {"signature", at(0), flip, kReseal, BitLockerError::DamagedMetadata},
      {"version", at(10), flip, kReseal, BitLockerError::DamagedMetadata},
      {"used size", at(8), flip, kReseal, BitLockerError::DamagedMetadata},
      {"used size past the block", at(9), [](uint8_t& b) { b = 0xFF; }, kReseal, BitLockerError::DamagedMetadata},
      {"backup sectors 0", at(28), [](uint8_t& b) { b = 0; }, kReseal, BitLockerError::DamagedMetadata},
      {"backup sectors 8: 1024-byte sectors", at(28), [](uint8_t& b) { b = 8; }, kReseal,
       BitLockerError::UnsupportedSectorSize},
      {"copy offset past the volume", at(39), [](uint8_t& b) { b = 0x40; }, kReseal, BitLockerError::DamagedMetadata},
      {"conversion size not 0", at(24), [](uint8_t& b) { b = 0x10; }, kReseal, BitLockerError::None},
      {"entries size", at(64), flip, kReseal, BitLockerError::DamagedMetadata},
      {"encryption method without a cipher", at(101), [](uint8_t& b) { b = 0x90; }, kReseal,
       BitLockerError::UnsupportedMethod},
      {"entries header size", at(72), flip, kReseal, BitLockerError::DamagedMetadata},
      {"first entry size 0", at(112), [](uint8_t& b) { b = 0; }, kReseal, BitLockerError::DamagedMetadata},
      {"first entry past the list", at(113), [](uint8_t& b) { b = 0x40; }, kReseal, BitLockerError::DamagedMetadata},
      {"vmk value type", [](const Block& b) { return entryOffset(b, ENTRY_VMK) + 4; }, flip, kReseal,
       BitLockerError::DamagedMetadata},
      {"vmk nested entry size", [](const Block& b) { return entryOffset(b, ENTRY_VMK) + 36; },
       [](uint8_t& b) { b = 0xF0; }, kReseal, BitLockerError::DamagedMetadata},
      {"vmk ciphertext", [](const Block& b) { return entryOffset(b, ENTRY_VMK) + 0x30; }, flip, kReseal,
       BitLockerError::None},  // the first VMK entry is the password's: the key file still opens
      {"fvek ciphertext", [](const Block& b) { return entryOffset(b, ENTRY_FVEK) + 40; }, flip, kReseal,
       BitLockerError::DamagedMetadata},
      {"fvek value type", [](const Block& b) { return entryOffset(b, ENTRY_FVEK) + 4; }, flip, kReseal,
       BitLockerError::DamagedMetadata},
      {"vblock offset", [](const Block& b) { return entryOffset(b, ENTRY_VIRTUALIZED_BLOCK) + 9; }, flip, kReseal,
       BitLockerError::DamagedMetadata},
      {"vblock extended-information size", [](const Block& b) { return entryOffset(b, ENTRY_VIRTUALIZED_BLOCK) + 26; },
       [](uint8_t& b) { b = 0xFF; }, kReseal, BitLockerError::None},
      {"checksum record version", at(used + 2), flip, kReseal, BitLockerError::DamagedMetadata},
      {"hash ciphertext", at(used + 8 + 40), flip, kCrc, BitLockerError::DamagedMetadata},
      {"any used byte, hash not renewed", at(200), flip, kCrc, BitLockerError::DamagedMetadata},
      {"startup-key protector made a TPM one", [](const Block& b) { return externalKeyEntry(b) + 35; },
       [](uint8_t& b) { b = 0x01; }, kReseal, BitLockerError::KeyNotAccepted},
      {"any used byte, CRC not repaired", at(200), flip, kNone, BitLockerError::DamagedMetadata},
      {"the zeros after the checksum", at(used + 0x200), flip, kNone, BitLockerError::None},
  };
  for (const auto& c : changes) {
    Block b = copy.block();
    const size_t o = c.where(b);
    ASSERT_LT(o, b.size()) << c.name;
    c.how(b[o]);
    if (c.repair == Repair::Crc) repairCrc(b, used);
    if (c.repair == Repair::Reseal) reseal(b, used, vmk);
    copy.write(b);
    EXPECT_EQ(copy.unlock(), c.expected) << c.name << " at " << o;
  }
}

TEST(MetadataDamage, ADamagedFirstCopyFallsBackToTheNextOne) {
  MetadataCopy copy;
  Block b = copy.block();
  b[300] ^= 0xFF;
  copy.write(b, {0});
  EXPECT_EQ(copy.unlock(), BitLockerError::None);
  copy.write(b, {0, 1});
  EXPECT_EQ(copy.unlock(), BitLockerError::None);
  copy.write(b, {0, 1, 2});
  EXPECT_EQ(copy.unlock(), BitLockerError::DamagedMetadata);
}

TEST(MetadataDamage, ABrokenBootSectorIsNotBitLocker) {
  MetadataCopy copy;
  for (size_t o : {3u, 160u, 510u}) {
    Block boot = copy.boot();
    boot[o] ^= 0x01;
    copy.write(copy.block(), {0, 1, 2}, &boot);
    EXPECT_EQ(copy.unlock(), BitLockerError::NotBitLocker) << o;
  }
  // Metadata offsets outside the volume are skipped, not read.
  Block boot = copy.boot();
  for (int i = 0; i < 3; ++i) boot[176 + 8 * i + 7] = 0x7F;
  copy.write(copy.block(), {0, 1, 2}, &boot);
  EXPECT_EQ(copy.unlock(), BitLockerError::DamagedMetadata);
}

// Every byte of the used part and the checksum entry, each changed in all
// three copies with the CRC and the hash renewed (so the parse goes past
// them): whatever the change, the parse ends with one of the reasons and
// never reads outside the block.
TEST(MetadataDamage, EveryByteOfTheUsedPartIsSafe) {
  MetadataCopy copy;
  copy.write(copy.block());
  Block vmk;
  ASSERT_EQ(copy.unlock(&vmk), BitLockerError::None);
  const size_t used = copy.usedSize();
  size_t opened = 0;
  for (size_t o = 0; o < used + 8 + 80; ++o) {
    if (o >= used + 4 && o < used + 8) continue;  // the CRC itself
    Block b = copy.block();
    b[o] ^= 0x5A;
    if (o < used) reseal(b, used, vmk);
    repairCrc(b, used);
    copy.write(b);
    const BitLockerError e = copy.unlock();
    EXPECT_TRUE(e == BitLockerError::None || e == BitLockerError::DamagedMetadata ||
                e == BitLockerError::KeyNotAccepted || e == BitLockerError::UnsupportedSectorSize ||
                e == BitLockerError::UnsupportedMethod)
        << o << ": " << bitlocker::describe(e);
    opened += e == BitLockerError::None;
  }
  // Changes to the names, times and protectors the key file does not use
  // leave the volume openable; the rest is refused.
  EXPECT_GT(opened, 0u);
  EXPECT_LT(opened, used);
}

}  // namespace
