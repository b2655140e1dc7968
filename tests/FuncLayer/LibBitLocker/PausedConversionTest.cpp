// Volumes whose conversion was paused with conversion regions, made here in
// the form Windows gives them: a real NTFS volume with files, encrypted part
// way by the engine's own turn-on and stopped, then given EOW information,
// region bitmaps and conversion logs, the paused flags in its metadata and
// the EOW offsets in its boot sector. Some volumes have a block beyond the
// converted part that is encrypted and marked so in its region's bitmap.
// Each is read (the ntfs-3g tools accept the decrypted view and find every
// file equal), unlocked with both credentials, turned off in place, stopped
// and resumed, and cut by power failures across its turn-off.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FaultyEngine.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"
#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::BitLockerManager;
using bitlocker::Credential;
using bitlocker::metadata::eow_bitmap_record_t;
using vctest::bitlocker::FaultyEngine;
using vctest::bitlocker::Key;

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kVolume = 160 * kMiB;
// The end of the volume is outside the file system: the EOW structures go there.
constexpr uint64_t kTail = 8 * kMiB;
constexpr const char* kPassword = "paused-volume-pw";

std::string pseudoRandom(size_t n, uint64_t seed) {
  std::string out(n, '\0');
  uint64_t x = seed;
  for (char& c : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = char(x);
  }
  return out;
}

// NTFS over all but the tail, with files spread over most of it.
void makeNtfs(const std::string& image) {
  vctest::fromTemplate("paused-ntfs", kVolume, [](const std::string& path) {
    vctest::TempDir dir;
    const std::string sectors = std::to_string((kVolume - kTail) / 512);
    ASSERT_EQ(vctest::runTool({"mkntfs", "-F", "-Q", "-q", "-c", "4096", "-L", "Paused", path, sectors}).status, 0);
    vctest::writeFile(dir / "gap.bin", std::string(300000, 'g'));
    vctest::writeFile(dir / "big.bin", vctest::bitlocker::bigFile());
    vctest::writeFile(dir / "note.txt", vctest::bitlocker::noteFile());
    vctest::writeFile(dir / "fill.bin", pseudoRandom(100 * kMiB, 0x9e3779b97f4a7c15ull));
    for (const char* f : {"gap.bin", "big.bin", "note.txt", "fill.bin"}) {
      ASSERT_EQ(vctest::runTool({"ntfscp", "-q", path, dir / f, f}).status, 0);
    }
    ASSERT_EQ(vctest::runTool({"ntfsrm", path, "gap.bin"}).status, 0);
    ASSERT_EQ(vctest::runTool({"ntfsfix", "-n", path}).status, 0);
  }, image);
}

struct Shape {
  const char* name;
  uint64_t stopAt;   // the turn-on stops once this much is encrypted
  bool decrypting;   // the paused conversion was a turn-off
  bool strayBlock;   // a block beyond the converted part is encrypted too
};

struct Made {
  std::string recovery;
  uint64_t encrypted = 0;  // the encrypted volume size the logs record
  uint64_t vblock = 0;
  size_t regions = 0;
  uint64_t strayAt = 0;    // 0: none
};

// Encrypts `size` bytes at `offset` in place with the engine's cipher.
void encryptInPlace(BitLockerManager& engine, uint64_t offset, uint64_t size) {
  std::vector<uint8_t> data(size);
  engine.ReadRawData(data.data(), size, offset);
  ASSERT_TRUE(engine.AesEncryptSectors(data.data(), size / 512, offset));
  engine.WriteRawData(data.data(), size, offset);
}

// The volume of `shape`: turned on part way, then given the EOW structures.
Made makePaused(const std::string& image, const Shape& shape) {
  Made made;
  makeNtfs(image);
  const auto on = vctest::bitlocker::turnOn(image, kPassword, &made.recovery, {}, kMiB, 0,
                                            [&](uint64_t current, uint64_t) { return current < shape.stopAt; });
  EXPECT_EQ(on.end, BitLockerManager::ConversionEnd::Stopped) << bitlocker::describe(on.error);

  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  EXPECT_EQ(bitlocker::Unlock(engine, {Credential::Kind::Password, kPassword}), BitLockerError::None);
  auto& m = engine.metadata();
  const uint64_t block = m.encrypt_block_size(), vb = m.vblock_offset(), vbSize = m.vblock_size();
  made.vblock = vb;
  uint64_t e = m.encrypted_volume_size();

  std::vector<eow_bitmap_record_t> regions;
  bitlocker::builder::builder_metadata::adjust_eow_bitmaps(kVolume, 4096, vbSize, vb, m.information_offset(), regions);
  made.regions = regions.size();
  // Past the relocated boot sectors a block is encrypted whole or not at
  // all: the rest of the block the turn-on stopped in is encrypted too.
  for (auto& r : regions) {
    if (r.offset <= vb || e <= r.offset || e >= r.offset + r.size) continue;
    const uint64_t end = std::min(r.offset + r.size, r.offset + (e - r.offset + block - 1) / block * block);
    encryptInPlace(engine, e, end - e);
    e = end;
  }
  EXPECT_TRUE(e <= vb || e >= vb + vbSize) << "the turn-on stopped inside the relocated boot sectors";
  for (auto& r : regions) {
    for (uint64_t b = 0; b < r.eowbitmap.count; ++b) {
      if (r.offset + b * block < e) r.eowbitmap.set(b);
    }
  }
  if (shape.strayBlock) {
    // The region's second block past the encrypted part, well inside fill.bin.
    for (auto& r : regions) {
      if (r.offset <= vb || r.offset < e || r.size < 3 * block) continue;
      made.strayAt = r.offset + block;
      encryptInPlace(engine, made.strayAt, block);
      r.eowbitmap.set(1);
      break;
    }
    EXPECT_NE(made.strayAt, 0u);
  }
  made.encrypted = e;

  // The EOW structures in the tail: two information copies, then each
  // region's bitmap area and conversion log.
  auto& eow = m.metadata_ctrl().eow;
  uint64_t at = kVolume - kTail;
  eow.information = {{{at, 4096}, {at + 4096, 4096}}};
  at += 8192;
  m.regions() = regions;
  eow.resize(regions.size());
  std::vector<uint8_t> area;
  for (uint64_t k = 0; k < regions.size(); ++k) {
    EXPECT_TRUE(m.build_eow_bitmap(k, area));
    eow.bitmap[k] = {at, area.size()};
    at += (area.size() + 4095) / 4096 * 4096;
  }
  for (uint64_t k = 0; k < regions.size(); ++k) {
    eow.convlog[k] = {at, m.convlog_size()};
    at += (m.convlog_size() + 4095) / 4096 * 4096;
  }
  EXPECT_LE(at, kVolume);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(m.build_eow_information(bytes));
  for (const auto& copy : eow.information) engine.WriteRawData(bytes.data(), bytes.size(), copy.offset);
  for (uint64_t k = 0; k < regions.size(); ++k) {
    EXPECT_TRUE(m.build_eow_bitmap(k, bytes));
    engine.WriteRawData(bytes.data(), bytes.size(), eow.bitmap[k].offset);
    EXPECT_TRUE(m.build_convlog(e, k, bytes));
    engine.WriteRawData(bytes.data(), bytes.size(), eow.convlog[k].offset);
  }
  // As the Windows volume has it: the header says encrypted to the end and
  // in its state; the paused flags say what the conversion was doing.
  EXPECT_TRUE(m.set_conversion_flags(true, shape.decrypting));
  bitlocker::MetadataRecorder recorder(engine);
  EXPECT_TRUE(recorder.prepare());
  recorder.record(kVolume, bitlocker::MetadataRecorder::kEncrypted, bitlocker::MetadataRecorder::kEncrypted, nullptr);
  bitlocker::metadata::fve_boot_sector boot;
  engine.ReadRawData(&boot, sizeof boot, 0);
  boot.eow_information_offset[0] = eow.information[0].offset;
  boot.eow_information_offset[1] = eow.information[1].offset;
  engine.WriteRawData(&boot, sizeof boot, 0);
  engine.FlushVolume();
  ::close(fd);
  return made;
}

// The decrypted view written to `out`.
bool writeView(const std::string& image, const Key& key, const std::string& out) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  bool ok = key.unlock(engine) == BitLockerError::None;
  auto plain = ok ? bitlocker::PlainVolume::Open(engine, nullptr) : nullptr;
  std::vector<uint8_t> bytes(plain ? plain->Size() : 0);
  ok = plain && plain->ReadAt(bytes.data(), bytes.size(), 0);
  ::close(fd);
  if (ok) vctest::writeFile(out, std::string(bytes.begin(), bytes.end()));
  return ok;
}

// The three shapes, made once per process.
struct Volumes {
  static const Volumes& shared() {
    static const Volumes v;
    return v;
  }
  std::string original;
  std::string filesSha;
  std::vector<Shape> shapes = {
      {"stoppedBelowTheRelocatedSectors", 20 * kMiB, false, true},
      {"stoppedPastThemWhileDecrypting", 90 * kMiB, true, false},
      {"stoppedPastThemWithAStrayBlock", 70 * kMiB, true, true},
  };
  std::vector<std::string> images;
  std::vector<Made> made;

 private:
  Volumes() {
    original = dir / "original.img";
    makeNtfs(original);
    filesSha = vctest::bitlocker::ntfsFilesSha256(original);
    for (const Shape& s : shapes) {
      images.push_back(dir / (std::string(s.name) + ".img"));
      made.push_back(makePaused(images.back(), s));
    }
  }
  vctest::TempDir dir;
};

std::string copyOf(const vctest::TempDir& dir, const std::string& from, const std::string& name) {
  const std::string to = dir / name;
  std::filesystem::copy_file(from, to);
  return to;
}

class PausedConversion : public ::testing::TestWithParam<size_t> {
 protected:
  const Volumes& v = Volumes::shared();
  const Shape& shape = v.shapes[GetParam()];
  const std::string& image = v.images[GetParam()];
  const Made& made = v.made[GetParam()];
};

TEST_P(PausedConversion, ReadsAsTheOriginalWithEitherCredential) {
  ASSERT_FALSE(v.filesSha.empty());
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  ASSERT_EQ(bitlocker::Unlock(engine, {Credential::Kind::Password, kPassword}), BitLockerError::None)
      << bitlocker::describe(engine.LastError());
  const auto& m = engine.metadata();
  EXPECT_EQ(m.eow_region_count(), made.regions);
  EXPECT_EQ(m.encrypted_volume_size(), made.encrypted);  // from the conversion logs
  EXPECT_EQ(engine.GetBitLockerStatus(), shape.decrypting ? BitLockerManager::kStatusPausedDecrypting
                                                           : BitLockerManager::kStatusPausedEncrypting);
  // Above the relocated boot sectors the bitmaps decide, at and below them
  // the encrypted volume size.
  EXPECT_EQ(m.encrypted_from_offset(made.vblock + 512), made.encrypted > made.vblock);
  if (made.strayAt) EXPECT_TRUE(m.encrypted_from_offset(made.strayAt + 4096));
  ::close(fd);

  BitLockerManager byRecovery;
  const int fd2 = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  byRecovery.SetVolume(fd2, 0);
  EXPECT_EQ(bitlocker::Unlock(byRecovery, {Credential::Kind::RecoveryPassword, made.recovery}), BitLockerError::None);
  ::close(fd2);

  vctest::TempDir dir;
  ASSERT_TRUE(writeView(image, Key({Credential::Kind::Password, kPassword}), dir / "view.img"));
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", dir / "view.img"}).status, 0);
  EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(dir / "view.img"), v.filesSha);
}

TEST_P(PausedConversion, TurnsOffInPlaceIntoTheOriginalFiles) {
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, image, "volume.img");
  const Key key = Key::remembered(volume, {Credential::Kind::Password, kPassword});
  const std::string view = vctest::bitlocker::readerSha256(volume, key);
  // Stopped after its first block, the volume reads the same; a new
  // turn-off goes on from there.
  int calls = 0;
  const auto stopped = vctest::bitlocker::turnOff(volume, key, {}, 0, [&](uint64_t, uint64_t) { return ++calls < 2; });
  EXPECT_EQ(stopped.end, BitLockerManager::ConversionEnd::Stopped) << bitlocker::describe(stopped.error);
  EXPECT_EQ(vctest::bitlocker::readerSha256(volume, key), view);
  const auto out = vctest::bitlocker::turnOff(volume, key);
  ASSERT_TRUE(out.finished()) << bitlocker::describe(out.error) << out.exception;
  EXPECT_EQ(vctest::readAt(volume, 3, 8), "NTFS    ");
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
  EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(volume), v.filesSha);
}

INSTANTIATE_TEST_SUITE_P(Windows, PausedConversion, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Volumes::shared().shapes[info.param].name);
                         });

// Power cuts spread over the turn-off of the volume with a stray block: after
// each the volume still reads as before, or is already its file system with
// every file equal, and a new turn-off finishes it.
TEST(PausedConversionCrashSafety, APowerCutAnywhereInTheTurnOffLosesNothing) {
  const Volumes& v = Volumes::shared();
  const std::string& image = v.images[2];
  vctest::TempDir dir;
  const Key key = Key::remembered(image, {Credential::Kind::Password, kPassword});
  const std::string view = vctest::bitlocker::readerSha256(image, key);
  uint64_t writes = 0;
  {
    const std::string volume = copyOf(dir, image, "count.img");
    ASSERT_TRUE(vctest::bitlocker::turnOff(volume, key, [&] { return FaultyEngine::counting(&writes); }).finished());
  }
  ASSERT_GT(writes, 12u);
  // Every write of the region part (the first dozen), then spread.
  std::vector<uint64_t> cuts;
  for (uint64_t n = 0; n < writes; n += n < 12 ? 1 : writes / 10) cuts.push_back(n);
  for (uint64_t n : cuts) {
    const uint32_t seed = uint32_t(n * 7 + 1);
    SCOPED_TRACE("power cut at write " + std::to_string(n) + " of " + std::to_string(writes));
    const std::string volume = copyOf(dir, image, "cut" + std::to_string(n) + ".img");
    const auto out = vctest::bitlocker::turnOff(volume, key, [&] {
      auto e = std::make_unique<FaultyEngine>(n, FaultyEngine::Kind::Cut);
      e->cutSeed = seed;
      return e;
    });
    EXPECT_FALSE(out.finished());
    if (vctest::readAt(volume, 3, 8) != "NTFS    ") {
      EXPECT_EQ(vctest::bitlocker::readerSha256(volume, key), view);
      const auto again = vctest::bitlocker::turnOff(volume, key);
      ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
    }
    EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
    EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(volume), v.filesSha);
    std::filesystem::remove(volume);
  }
}

}  // namespace
