// Turning BitLocker off in place: each Windows-made volume becomes its
// decrypted volume byte for byte; a pass stopped by its callback leaves a
// volume that reads the same and resumes; a sector the cipher refuses ends
// the pass and keeps BitLocker; nothing is written without LockVolume.
#include <gtest/gtest.h>

#include <filesystem>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FaultyEngine.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/VolumeDevice.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::BitLockerManager;
using bitlocker::Credential;
using vctest::bitlocker::fixture;
using vctest::bitlocker::sha256File;

constexpr uint64_t kMiB = 1ull << 20;

std::string writableCopy(const vctest::TempDir& dir, const std::string& from) {
  const std::string to = dir / "volume.img";
  std::filesystem::copy_file(from, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return to;
}

TEST(TurnOff, EachWindowsVolumeBecomesItsDecryptedVolume) {
  struct Case {
    const char* name;
    Credential::Kind kind;
  };
  for (const Case c : {Case{"bitlk-aes-xts-128", Credential::Kind::Password},
                       Case{"bitlk-aes-cbc-128", Credential::Kind::RecoveryPassword},
                       Case{"bitlk-aes-cbc-elephant-128", Credential::Kind::Password},
                       Case{"bitlk-aes-xts-128-startup-key", Credential::Kind::StartupKey}}) {
    SCOPED_TRACE(c.name);
    const auto& f = fixture(c.name);
    const std::string secret = c.kind == Credential::Kind::Password           ? f.password
                               : c.kind == Credential::Kind::RecoveryPassword ? f.recovery
                                                                              : vctest::bitlocker::startupKeyPath();
    vctest::TempDir dir;
    const std::string volume = writableCopy(dir, f.path);
    uint64_t last = 0, total = 0, calls = 0;
    bool monotonic = true;
    const auto out = vctest::bitlocker::turnOff(volume, Credential{c.kind, secret}, {}, 0, [&](uint64_t current, uint64_t all) {
      monotonic = monotonic && current >= last && current <= all;
      last = current, total = all, ++calls;
      return true;
    });
    ASSERT_TRUE(out.finished()) << bitlocker::describe(out.error) << out.exception;
    EXPECT_EQ(sha256File(volume), f.sha256);
    EXPECT_EQ(vctest::readAt(volume, 3, 8), "NTFS    ");
    EXPECT_TRUE(monotonic);
    // One report per step, a step up to 32 MiB.
    EXPECT_GE(calls, 3u);
    EXPECT_EQ(total, std::filesystem::file_size(volume));
    EXPECT_EQ(last, total);
  }
}

// A volume the engine turned on (so its NTFS keeps its backup boot sector).
struct OwnVolume {
  vctest::TempDir dir;
  std::string original = dir / "original.img", volume = dir / "volume.img";
  std::string password = "turn-off-tests";
  explicit OwnVolume(uint64_t bytes = 16 * kMiB) {
    vctest::bitlocker::makeNtfsWithFiles(original, bytes);
    vctest::copySparse(original, volume);
    const auto on = vctest::bitlocker::turnOn(volume, password);
    EXPECT_TRUE(on.finished()) << bitlocker::describe(on.error) << on.exception;
  }
  Credential credential() const { return {Credential::Kind::Password, password}; }
};

TEST(TurnOff, AStoppedPassReadsTheSameAndResumesToTheEnd) {
  OwnVolume v;
  const std::string expected = sha256File(v.original);
  int steps = 0;
  auto out = vctest::bitlocker::turnOff(v.volume, v.credential(), {}, kMiB, [&](uint64_t, uint64_t) {
    return ++steps < 3;
  });
  EXPECT_EQ(out.end, BitLockerManager::ConversionEnd::Stopped);
  EXPECT_NE(sha256File(v.volume), expected);
  EXPECT_EQ(vctest::bitlocker::readerSha256(v.volume, v.credential()), expected);

  out = vctest::bitlocker::turnOff(v.volume, v.credential(), {}, kMiB);
  ASSERT_TRUE(out.finished()) << bitlocker::describe(out.error) << out.exception;
  EXPECT_EQ(sha256File(v.volume), expected);
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", v.volume}).status, 0);
  EXPECT_EQ(vctest::runTool({"ntfscat", v.volume, "big.bin"}).out, vctest::bitlocker::bigFile());
}

TEST(TurnOff, ASectorTheCipherRefusesEndsThePassAndKeepsBitLocker) {
  OwnVolume v;
  const std::string expected = sha256File(v.original);
  const auto out = vctest::bitlocker::turnOff(v.volume, v.credential(), [] {
    auto e = std::make_unique<vctest::bitlocker::FaultyEngine>(vctest::bitlocker::FaultyEngine::kNever,
                                                               vctest::bitlocker::FaultyEngine::Kind::Fail);
    e->refuseToDecryptAt(5 * kMiB + 4096);
    return e;
  }, kMiB);
  EXPECT_EQ(out.end, BitLockerManager::ConversionEnd::Failed);
  EXPECT_EQ(out.error, BitLockerError::UnsupportedMethod);
  EXPECT_EQ(vctest::readAt(v.volume, 3, 8), "-FVE-FS-");
  EXPECT_EQ(vctest::bitlocker::readerSha256(v.volume, v.credential()), expected);
  ASSERT_TRUE(vctest::bitlocker::turnOff(v.volume, v.credential()).finished());
  EXPECT_EQ(sha256File(v.volume), expected);
}

// A read that fails ends the pass with that error, whether it is the first
// step's or one read ahead while an earlier step is written; the volume
// reads the same and a turn-off finishes it.
TEST(TurnOff, AReadThatFailsEndsThePassAndTheVolumeResumes) {
  OwnVolume v;
  const std::string expected = sha256File(v.original);
  const std::string encrypted = v.dir / "encrypted.img";
  std::filesystem::copy_file(v.volume, encrypted);
  struct Case {
    uint64_t at;
    bool readAhead;
  };
  for (const Case c : {Case{std::filesystem::file_size(v.volume) - 8192, false}, Case{5 * kMiB + 4096, true}}) {
    SCOPED_TRACE("the read of " + std::to_string(c.at) + " fails");
    std::filesystem::copy_file(encrypted, v.volume, std::filesystem::copy_options::overwrite_existing);
    int reports = 0;
    const auto out = vctest::bitlocker::turnOff(
        v.volume, v.credential(),
        [at = c.at] {
          auto e = std::make_unique<vctest::bitlocker::FaultyEngine>(vctest::bitlocker::FaultyEngine::kNever,
                                                                     vctest::bitlocker::FaultyEngine::Kind::Fail);
          e->failToReadAt(at);
          return e;
        },
        kMiB, [&](uint64_t, uint64_t) { return ++reports > 0; });
    EXPECT_EQ(out.end, BitLockerManager::ConversionEnd::Failed);
    EXPECT_EQ(out.error, BitLockerError::ReadFailed);
    EXPECT_EQ(out.exception, "Failed to read data");
    // The steps above the failed one were done and reported.
    EXPECT_EQ(reports > 0, c.readAhead);
    EXPECT_EQ(vctest::bitlocker::readerSha256(v.volume, v.credential()), expected);
    const auto again = vctest::bitlocker::turnOff(v.volume, v.credential(), {}, kMiB);
    ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
    EXPECT_EQ(sha256File(v.volume), expected);
  }
}

TEST(TurnOff, NothingIsWrittenUnlessTheVolumeIsHeld) {
  OwnVolume v;
  const std::string before = sha256File(v.volume);
  bitlocker::VolumeDevice device;
  ASSERT_TRUE(device.open(v.volume, nullptr));
  BitLockerManager engine;
  engine.SetVolume(device.descriptor(), 0);
  ASSERT_EQ(bitlocker::Unlock(engine, v.credential()), BitLockerError::None);
  engine.Decryption(nullptr, nullptr);
  EXPECT_EQ(engine.LastConversionEnd(), BitLockerManager::ConversionEnd::Failed);
  EXPECT_EQ(engine.LastError(), BitLockerError::NotHeld);
  engine.Convert2Normal();
  EXPECT_EQ(engine.LastError(), BitLockerError::NotHeld);
  // Held, but still encrypted: the file system is not put back.
  engine.LockVolume();
  engine.Convert2Normal();
  EXPECT_EQ(engine.LastError(), BitLockerError::NotConvertible);
  EXPECT_EQ(sha256File(v.volume), before);
}

}  // namespace
