// The engine object and its volume access: whole reads or failures, the
// NTFS geometry, the status of a volume, key material for a new volume and
// the bounds of the caller's buffers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "BitLockerFixtures.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "FuncLayer/LibBitLocker/volume/VolumeException.h"
#include "FuncLayer/LibBitLocker/volume/VolumeManager.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerManager;

// Owns a descriptor for one scope. A failed open leaves -1, which the destructor skips. Declare it
// before the manager or engine that uses it: locals die in reverse order, so the descriptor then
// closes last. Don't copy it, or both copies would close the same descriptor.
struct Fd {
  explicit Fd(const std::string& path, int flags = O_RDONLY) : fd(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

TEST(VolumeAccess, ShortReadsFailAndOffsetsCountFromTheStart) {
  vctest::TempDir dir;
  std::string bytes(3 << 20, '\0');
  // Fills each 4 KiB block with its own index modulo 256, so a byte read back tells which block it
  // came from.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i / 4096);
  vctest::writeFile(dir / "v.img", bytes);
  Fd f(dir / "v.img", O_RDWR);
  volume::Manager m(f.fd, 1 << 20);
  // The 3 MiB file less the 1 MiB start leaves 2 MiB.
  EXPECT_EQ(m.VolumeSize(), 2u << 20);
  uint8_t buffer[4096];
  ASSERT_TRUE(m.RawReader()->read(buffer, sizeof buffer, 4096));
  // The raw reader adds the volume's start: 1 MiB is block 256, and offset 4096 makes it block
  // 257, stored as 1. A read that ignored the start would also give 1 here, so the size check
  // above matters too.
  EXPECT_EQ(buffer[0], uint8_t((1 << 20) / 4096 + 1));
  EXPECT_EQ(m.FsReader()->boot_record()[0], 0);  // the file-system reader starts at byte 0
  // A read that the file ends short of fails as a whole.
  EXPECT_THROW(m.RawReader()->read(buffer, sizeof buffer, (2 << 20) - 100), volume::ReaderException);
  // Adding the length to this offset wraps past 64 bits to a small number, so a bounds check on
  // the plain sum would let it through.
  EXPECT_THROW(m.RawReader()->read(buffer, sizeof buffer, ~0ull - 10), volume::ReaderException);
  EXPECT_THROW(volume::Manager(-1, 0), volume::ReaderException);

  // Here the descriptor is valid but the file has only 1000 bytes; the constructor itself must
  // refuse it, before any read is asked for.
  vctest::writeFile(dir / "tiny.img", std::string(1000, 'x'));
  Fd tiny(dir / "tiny.img");
  EXPECT_THROW(volume::Manager(tiny.fd, 0), volume::ReaderException);
}

TEST(VolumeAccess, NtfsGeometryFromTheBootSector) {
  vctest::TempDir dir;
  vctest::makeSparse(dir / "n.img", 8 << 20);
  std::string boot(512, '\0');
  std::memcpy(&boot[3], "NTFS    ", 8);
  boot[11] = 0, boot[12] = 2;
  // The reader reports one sector more than this field holds, 1048576. At 512 bytes each that is
  // 512 MiB on an 8 MiB file, so the count comes from the boot sector and not from the file's
  // size.
  vctest::putLe64(boot, 40, 1048575);
  boot[510] = 0x55, boot[511] = char(0xAA);
  struct Case {
    uint8_t code;
    uint64_t sectors;
  };
  // Codes up to 0x80 are the sector count itself. Higher ones are negative powers of two as signed
  // bytes: 0xF8 is -8, giving 2^8 = 256, and 0xF4 is -12, giving 2^12 = 4096.
  for (const Case c : {Case{0x08, 8}, {0x80, 128}, {0xF8, 256}, {0xF4, 4096}}) {
    boot[13] = char(c.code);
    vctest::writeAt(dir / "n.img", 0, boot);
    Fd f(dir / "n.img");
    volume::Manager m(f.fd, 0);
    EXPECT_EQ(m.FsReader()->sectors_per_cluster(), c.sectors) << int(c.code);
    EXPECT_EQ(m.FsReader()->sector_size(), 512u);
    EXPECT_EQ(m.FsReader()->total_sectors(), 1048576u);
  }
  // Not NTFS: no geometry is made up; the base reader has no sector count.
  boot[3] = 'X';
  vctest::writeAt(dir / "n.img", 0, boot);
  Fd f(dir / "n.img");
  volume::Manager m(f.fd, 0);
  EXPECT_EQ(m.FsReader()->sector_size(), 0u);
  EXPECT_EQ(m.FsReader()->bytes_per_cluster(), 0u);
  volume::fs::FSReader base(f.fd);
  EXPECT_THROW(base.total_sectors(), volume::VolumeManagerException);
}

TEST(EngineStatus, ComputedOnceFromTheBootSector) {
  vctest::TempDir dir;
  vctest::makeSparse(dir / "v.img", 1 << 20);
  {
    Fd f(dir / "v.img");
    BitLockerManager engine;
    engine.SetVolume(f.fd, 0);
    EXPECT_EQ(engine.GetBitLockerStatus(), BitLockerManager::kStatusPlain);
    std::string fve(512, '\0');
    std::memcpy(&fve[3], "-FVE-FS-", 8);
    // The signature reaches the disk only after the first status call, so a second look at the
    // disk would change the answer.
    vctest::writeAt(dir / "v.img", 0, fve);
    EXPECT_EQ(engine.GetBitLockerStatus(), BitLockerManager::kStatusPlain);  // not read again
    EXPECT_FALSE(engine.ParserBitLocker());
    EXPECT_EQ(engine.LastError(), bitlocker::BitLockerError::NotBitLocker);
  }
  std::string fve = vctest::readAt(vctest::bitlocker::fixture("bitlk-aes-xts-128").path, 0, 512);
  vctest::putLe64(fve, 200, 4096);  // a first EOW offset
  // Only this sector is BitLocker's; the rest of the file stays zero, so the status below cannot
  // depend on metadata blocks.
  vctest::writeAt(dir / "v.img", 0, fve);
  Fd f(dir / "v.img");
  // A new engine is needed because the one above keeps its first answer.
  BitLockerManager engine;
  engine.SetVolume(f.fd, 0);
  EXPECT_EQ(engine.GetBitLockerStatus(), BitLockerManager::kStatusPausedEncrypting);
}

TEST(EngineKeys, NewKeyMaterialAndBoundedBuffers) {
  BitLockerManager engine;
  // Seven characters are refused and leave no protector behind; eight are the least accepted.
  EXPECT_FALSE(engine.GenerateKeys("1234567"));
  EXPECT_EQ(engine.GetProtectorsCount(bitlocker::PROTECTOR_ALL), 0u);
  ASSERT_TRUE(engine.GenerateKeys("12345678"));
  const auto& registry = engine.metadata().get_protectors();
  ASSERT_EQ(registry.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<bitlocker::passphrase_protector_t>(registry[0].second));
  EXPECT_TRUE(std::holds_alternative<bitlocker::recovery_passphrase_protector_t>(registry[1].second));
  const auto& clear = std::get<bitlocker::none_protector_t>(registry[2].second);
  // The clear protector's key is the volume master key itself, and the count below leaves this
  // protector out: three are registered, two are counted.
  EXPECT_EQ(std::vector<uint8_t>(clear.ccm_key.begin(), clear.ccm_key.end()), engine.metadata().vmk_key());
  EXPECT_EQ(engine.GetProtectorsCount(bitlocker::PROTECTOR_ALL), 2u);
  EXPECT_EQ(engine.metadata().fvek_key().size(), 16u);  // AES-CBC 128 for a new volume

  uint8_t fvek[64];
  // The length goes in as the buffer's capacity and comes out as the bytes written. The capacity
  // must be 64 even though this key takes 16.
  uint64_t length = 63;
  EXPECT_FALSE(engine.GetFullVolumeEncryptionKey(fvek, &length));
  length = 64;
  EXPECT_TRUE(engine.GetFullVolumeEncryptionKey(fvek, &length));
  EXPECT_EQ(length, 16u);
  char id[37];
  // The identifier's 36 characters need a 37th byte for the terminator, which the returned length
  // leaves out.
  length = 36;
  EXPECT_FALSE(engine.GetVolumeIdentifier(id, &length));
  length = 37;
  EXPECT_TRUE(engine.GetVolumeIdentifier(id, &length));
  EXPECT_EQ(length, 36u);
  uint8_t autounlock[32];
  length = 32;
  EXPECT_FALSE(engine.GetAutoUnlockKey(autounlock, &length));

  // The new volume's sectors round-trip; a run of 0 sectors is nothing.
  std::vector<uint8_t> sectors(4096, 0x42), copy = sectors;
  ASSERT_TRUE(engine.AesEncryptSectors(sectors.data(), 8, 1 << 20));
  EXPECT_NE(sectors, copy);
  // Decryption goes by how much of the volume is encrypted, so the size is set first: the 4096
  // bytes at 1 MiB then lie below the 2 MiB limit.
  engine.metadata().encrypted_volume_size() = 2 << 20;
  ASSERT_TRUE(engine.AesDecryptSectors(sectors.data(), 8, 1 << 20));
  EXPECT_EQ(sectors, copy);
  EXPECT_TRUE(engine.AesDecryptSectors(sectors.data(), 0, 0));
}

}  // namespace
