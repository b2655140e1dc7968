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

#include <cstring>
#include <filesystem>
#include <sstream>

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

// NTFS over all but the tail, with files of a MiB each over most of it and
// a hole a little before its first quarter (those files cut to nothing),
// where the turn-on puts its first metadata copy and the relocated boot
// sectors: files lie on both sides of them. The image's last sector holds a
// copy of the file system's boot sector, where ntfsfix looks for it on a
// device larger than the file system.
void makeNtfs(const std::string& image) {
  vctest::fromTemplate("paused-ntfs", kVolume, [](const std::string& path) {
    vctest::TempDir dir;
    const uint64_t sectors = (kVolume - kTail) / 512;
    ASSERT_EQ(vctest::runTool({"mkntfs", "-F", "-Q", "-q", "-c", "4096", "-L", "Paused", path, std::to_string(sectors)})
                  .status,
              0);
    vctest::writeFile(dir / "big.bin", vctest::bitlocker::bigFile());
    vctest::writeFile(dir / "note.txt", vctest::bitlocker::noteFile());
    std::vector<std::string> files = {"big.bin", "note.txt"};
    for (int i = 0; i < 120; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.bin", i);
      vctest::writeFile(dir / name, pseudoRandom(kMiB, 0x9e3779b97f4a7c15ull + uint64_t(i)));
      files.push_back(name);
    }
    for (const auto& f : files) ASSERT_EQ(vctest::runTool({"ntfscp", "-q", path, dir / f, f}).status, 0);
    const auto in = vctest::runTool({"ntfscluster", "-c", std::to_string(38 * kMiB / 4096) + "-" +
                                                           std::to_string(46 * kMiB / 4096 - 1), path});
    std::istringstream lines(in.out);
    int cut = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Inode ", 0) != 0) continue;
      const std::string inode = line.substr(6, line.find(' ', 6) - 6);
      ASSERT_EQ(vctest::runTool({"ntfstruncate", path, inode, "0x80", "0"}).status, 0) << line;
      ++cut;
    }
    ASSERT_GT(cut, 4) << in.out;
    vctest::writeAt(path, kVolume - 512, vctest::readAt(path, 0, 512));
    ASSERT_EQ(vctest::runTool({"ntfsfix", "-n", path}).status, 0);
  }, image);
}

struct Shape {
  const char* name;  // also the test's name
  int64_t stopFromVblock;  // MiB: the turn-on stops this far from the relocated boot sectors
  bool decrypting;         // the paused conversion was a turn-off
  bool strayBlock;         // a block beyond the converted part is encrypted too
};

struct Made {
  std::string recovery;
  uint64_t encrypted = 0;  // the encrypted volume size the logs record
  uint64_t vblock = 0;
  size_t regions = 0;
  uint64_t strayAt = 0;    // 0: none
  std::string layout;      // the regions, for messages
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
  // A first step shows where the relocated boot sectors went; the turn-on
  // then goes on to its stop.
  auto stopAt = [](uint64_t at) { return [at](uint64_t current, uint64_t) { return current < at; }; };
  auto on = vctest::bitlocker::turnOn(image, kPassword, &made.recovery, {}, kMiB, 0, stopAt(kMiB));
  EXPECT_EQ(on.end, BitLockerManager::ConversionEnd::Stopped) << bitlocker::describe(on.error);
  {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    BitLockerManager engine;
    engine.SetVolume(fd, 0);
    EXPECT_TRUE(engine.ParserBitLocker() || engine.LastError() == BitLockerError::KeyNotAccepted);
    made.vblock = engine.metadata().vblock_offset();
    ::close(fd);
  }
  const uint64_t stop = uint64_t(int64_t(made.vblock / kMiB * kMiB) + shape.stopFromVblock * int64_t(kMiB));
  // Its progress counts from where it goes on.
  on = vctest::bitlocker::turnOn(image, kPassword, nullptr, {}, kMiB, 0, stopAt(stop - kMiB));
  EXPECT_EQ(on.end, BitLockerManager::ConversionEnd::Stopped) << bitlocker::describe(on.error);

  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  EXPECT_EQ(bitlocker::Unlock(engine, {Credential::Kind::Password, kPassword}), BitLockerError::None);
  auto& m = engine.metadata();
  const uint64_t block = m.encrypt_block_size(), vb = m.vblock_offset(), vbSize = m.vblock_size();
  uint64_t e = m.encrypted_volume_size();
  EXPECT_EQ(e, stop);

  std::vector<eow_bitmap_record_t> regions;
  bitlocker::builder::builder_metadata::adjust_eow_bitmaps(kVolume, 4096, vbSize, vb, m.information_offset(), regions);
  made.regions = regions.size();
  for (const auto& r : regions) made.layout += std::to_string(r.offset) + "+" + std::to_string(r.size) + " ";
  // Above the relocated boot sectors' first sector a block's bit says
  // whether it is encrypted: the block the turn-on stopped in is encrypted
  // to its end.
  if (e > vb) {
    for (const auto& r : regions) {
      if (e <= r.offset || e >= r.offset + r.size || (e - r.offset) % block == 0) continue;
      const uint64_t end = std::min(r.offset + r.size, r.offset + (e - r.offset + block - 1) / block * block);
      encryptInPlace(engine, e, end - e);
      e = end;
    }
  }
  for (auto& r : regions) {
    for (uint64_t b = 0; b < r.eowbitmap.count; ++b) {
      const uint64_t begin = r.offset + b * block, end = begin + std::min(block, r.size - b * block);
      if (end <= vb + 512 ? begin < e : end <= e) r.eowbitmap.set(b);
    }
  }
  if (shape.strayBlock) {
    // A whole block past the encrypted part, in the files.
    for (auto& r : regions) {
      for (uint64_t b = 0; b + 1 < r.eowbitmap.count && !made.strayAt; ++b) {
        const uint64_t begin = r.offset + b * block;
        if (begin < std::max(e, vb + vbSize) + block || begin + block > 130 * kMiB) continue;
        made.strayAt = begin;
        encryptInPlace(engine, begin, block);
        r.eowbitmap.set(b);
      }
    }
    EXPECT_NE(made.strayAt, 0u) << made.layout;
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
  std::memcpy(boot.volume_guid, bitlocker::metadata::FVE_EOW_IDENTIFIER, 16);
  engine.WriteRawData(&boot, sizeof boot, 0);
  engine.FlushVolume();
  ::close(fd);
  return made;
}

// The files of the decrypted view, as the ntfs-3g tools read them; empty
// when the view cannot be read or ntfsfix refuses it.
std::string viewFilesSha(const std::string& image, const Key& key) {
  vctest::TempDir dir;
  const std::string out = dir / "view.img";
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  bool ok = key.unlock(engine) == BitLockerError::None;
  auto plain = ok ? bitlocker::PlainVolume::Open(engine, nullptr) : nullptr;
  std::vector<uint8_t> bytes(plain ? plain->Size() : 0);
  ok = plain && plain->ReadAt(bytes.data(), bytes.size(), 0);
  ::close(fd);
  if (!ok) return {};
  vctest::writeFile(out, std::string(bytes.begin(), bytes.end()));
  if (vctest::runTool({"ntfsfix", "-n", out}).status != 0) return {};
  return vctest::bitlocker::ntfsFilesSha256(out);
}

const std::vector<Shape> kShapes = {
    {"stoppedBelowTheRelocatedSectors", -12, false, true},
    {"stoppedPastThemWhileDecrypting", 30, true, false},
    {"stoppedPastThemWithAStrayBlock", 13, true, true},
};

// The original files, and each shape's volume made when first asked for,
// once per process.
struct Volumes {
  static Volumes& shared() {
    static Volumes v;
    return v;
  }
  std::string filesSha;
  const std::string& image(size_t i) {
    if (images[i].empty()) {
      images[i] = dir / (std::string(kShapes[i].name) + ".img");
      made[i] = makePaused(images[i], kShapes[i]);
    }
    return images[i];
  }
  const Made& madeFor(size_t i) {
    image(i);
    return made[i];
  }

 private:
  Volumes() {
    const std::string original = dir / "original.img";
    makeNtfs(original);
    filesSha = vctest::bitlocker::ntfsFilesSha256(original);
    std::filesystem::remove(original);
  }
  vctest::TempDir dir;
  std::vector<std::string> images = std::vector<std::string>(kShapes.size());
  std::vector<Made> made = std::vector<Made>(kShapes.size());
};

std::string copyOf(const vctest::TempDir& dir, const std::string& from, const std::string& name) {
  const std::string to = dir / name;
  std::filesystem::copy_file(from, to);
  return to;
}

class PausedConversion : public ::testing::TestWithParam<size_t> {
 protected:
  Volumes& v = Volumes::shared();
  const Shape& shape = kShapes[GetParam()];
  const std::string& image = v.image(GetParam());
  const Made& made = v.madeFor(GetParam());
};

TEST_P(PausedConversion, ReadsAsTheOriginalWithEitherCredential) {
  ASSERT_FALSE(v.filesSha.empty());
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  BitLockerManager engine;
  engine.SetVolume(fd, 0);
  ASSERT_EQ(bitlocker::Unlock(engine, {Credential::Kind::Password, kPassword}), BitLockerError::None)
      << bitlocker::describe(engine.LastError());
  auto& m = engine.metadata();
  EXPECT_EQ(m.eow_region_count(), made.regions);
  EXPECT_EQ(m.encrypted_volume_size(), made.encrypted);  // from the conversion logs
  EXPECT_EQ(engine.GetBitLockerStatus(), shape.decrypting ? BitLockerManager::kStatusPausedDecrypting
                                                           : BitLockerManager::kStatusPausedEncrypting);
  // Above the relocated boot sectors the bitmaps decide, at and below them
  // the encrypted volume size.
  EXPECT_EQ(m.encrypted_from_offset(made.vblock), made.encrypted > made.vblock) << made.layout;
  if (made.strayAt) EXPECT_TRUE(m.encrypted_from_offset(made.strayAt + 4096)) << made.layout;
  ::close(fd);

  BitLockerManager byRecovery;
  const int fd2 = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  byRecovery.SetVolume(fd2, 0);
  EXPECT_EQ(bitlocker::Unlock(byRecovery, {Credential::Kind::RecoveryPassword, made.recovery}), BitLockerError::None);
  ::close(fd2);

  EXPECT_EQ(viewFilesSha(image, Key({Credential::Kind::Password, kPassword})), v.filesSha);
}

TEST_P(PausedConversion, TurnsOffInPlaceIntoTheOriginalFiles) {
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, image, "volume.img");
  const Key key = Key::remembered(volume, {Credential::Kind::Password, kPassword});
  // Stopped after its first block, the volume reads the same; a new
  // turn-off goes on from there.
  const auto stopped = vctest::bitlocker::turnOff(volume, key, {}, 0, [](uint64_t, uint64_t) { return false; });
  EXPECT_EQ(stopped.end, BitLockerManager::ConversionEnd::Stopped) << bitlocker::describe(stopped.error);
  EXPECT_EQ(viewFilesSha(volume, key), v.filesSha);
  const auto out = vctest::bitlocker::turnOff(volume, key);
  ASSERT_TRUE(out.finished()) << bitlocker::describe(out.error) << out.exception;
  EXPECT_EQ(vctest::readAt(volume, 3, 8), "NTFS    ");
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
  EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(volume), v.filesSha);
}

INSTANTIATE_TEST_SUITE_P(Windows, PausedConversion, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(kShapes[info.param].name);
                         });

// Power cuts over the turn-off of the volume with a stray block: at every
// write of its region part, and spread over the rest. After each the volume
// still reads as the original files (or is already its file system), and a
// new turn-off finishes it with every file equal.
TEST(PausedConversionCrashSafety, APowerCutAnywhereInTheTurnOffLosesNothing) {
  Volumes& v = Volumes::shared();
  const std::string& image = v.image(2);
  vctest::TempDir dir;
  const Key key = Key::remembered(image, {Credential::Kind::Password, kPassword});
  uint64_t writes = 0, regionWrites = 0;
  {
    const std::string volume = copyOf(dir, image, "count.img");
    const auto out = vctest::bitlocker::turnOff(volume, key, [&] { return FaultyEngine::counting(&writes); }, 0,
                                                [&](uint64_t, uint64_t) {
                                                  if (!regionWrites) regionWrites = writes;
                                                  return true;
                                                });
    ASSERT_TRUE(out.finished());
  }
  // The progress after the last block comes before the switch to the form
  // without regions: six writes more.
  regionWrites += 6;
  ASSERT_GT(writes, regionWrites);
  std::vector<uint64_t> cuts;
  for (uint64_t n = 0; n < regionWrites; ++n) cuts.push_back(n);
  for (uint64_t n = regionWrites; n < writes; n += (writes - regionWrites) / 4 + 1) cuts.push_back(n);
  for (uint64_t n : cuts) {
    SCOPED_TRACE("power cut at write " + std::to_string(n) + " of " + std::to_string(writes));
    const std::string volume = copyOf(dir, image, "cut.img");
    const auto out = vctest::bitlocker::turnOff(volume, key, [&] {
      auto e = std::make_unique<FaultyEngine>(n, FaultyEngine::Kind::Cut);
      e->cutSeed = uint32_t(n * 7 + 1);
      return e;
    });
    EXPECT_FALSE(out.finished());
    if (vctest::readAt(volume, 3, 8) != "NTFS    ") {
      if (n < regionWrites) EXPECT_EQ(viewFilesSha(volume, key), v.filesSha);
      const auto again = vctest::bitlocker::turnOff(volume, key);
      ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
    }
    EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
    EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(volume), v.filesSha);
    std::filesystem::remove(volume);
  }
}

}  // namespace
