// A turn-off or turn-on that fails, dies or tears a write at any point leaves
// a volume that our reader still decrypts to the same bytes, and running the
// conversion again finishes it to the same result. The faults come from an
// engine whose n-th write fails (FaultyEngine), for every n of a pass, and
// from a child process doing the pass that is killed with SIGKILL.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FaultyEngine.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/conversion/ConversionJournal.h"
#include "FuncLayer/LibBitLocker/conversion/MetadataRecorder.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::BitLockerManager;
using bitlocker::Credential;
using bitlocker::MetadataRecorder;
using bitlocker::conversion_journal;
using vctest::bitlocker::FaultyEngine;
using vctest::bitlocker::Key;
using vctest::bitlocker::sha256File;

constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kStep = kMiB;
const Credential kPassword{Credential::Kind::Password, "crash-safety"};

// One BitLocker volume made by the engine from an NTFS volume with files,
// shared by the tests of a process.
struct Volumes {
  vctest::TempDir dir;
  std::string original = dir / "original.img", encrypted = dir / "encrypted.img";
  std::string plainSha;
  Key key{kPassword};
  Volumes() {
    vctest::bitlocker::makeNtfsWithFiles(original, 8 * kMiB);
    vctest::copySparse(original, encrypted);
    EXPECT_TRUE(vctest::bitlocker::turnOn(encrypted, kPassword.secret).finished());
    plainSha = sha256File(original);
    key = Key::remembered(encrypted, kPassword);
  }
  static Volumes& shared() {
    static Volumes v;
    return v;
  }
};

std::string copyOf(const vctest::TempDir& dir, const std::string& from, const std::string& name) {
  const std::string to = dir / name;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return to;
}

uint64_t writesOfACleanTurnOff(const std::string& encrypted, const Key& credential, uint64_t step) {
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, encrypted, "count.img");
  uint64_t writes = 0;
  EXPECT_TRUE(vctest::bitlocker::turnOff(volume, credential, [&] { return FaultyEngine::counting(&writes); }, step)
                  .finished());
  return writes;
}

const char* kindName(FaultyEngine::Kind kind) {
  switch (kind) {
    case FaultyEngine::Kind::Fail: return "fail";
    case FaultyEngine::Kind::Crash: return "crash";
    case FaultyEngine::Kind::Tear: return "tear";
    case FaultyEngine::Kind::Cut: return "power cut";
  }
  return "";
}

std::unique_ptr<FaultyEngine> faulty(uint64_t n, FaultyEngine::Kind kind, uint32_t seed) {
  auto engine = std::make_unique<FaultyEngine>(n, kind);
  engine->cutSeed = seed;
  return engine;
}

// True when `volume` holds the bytes of `plain` wherever those are not zero:
// what a turn-off leaves when it stopped before wiping every BitLocker block.
bool sameButLeftOverBlocks(const std::string& volume, const std::string& plain) {
  const std::string a = vctest::readAt(volume, 0, std::filesystem::file_size(volume));
  const std::string b = vctest::readAt(plain, 0, std::filesystem::file_size(plain));
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && b[i] != 0) return false;
  }
  return true;
}

// After a fault at write `n`: the volume reads as before, and a new turn-off
// finishes it; or, stopped once its file system's boot sector was back, it is
// `plain` (the volume a whole turn-off makes) to ntfs-3g's tools, with only
// BitLocker's blocks left over in places that `plain` has zeroed.
void faultAndResume(const std::string& encrypted, const Key& credential, const std::string& viewSha,
                    const std::string& plainSha, const std::string& plain, uint64_t n, FaultyEngine::Kind kind,
                    uint64_t step, uint32_t seed = 0) {
  SCOPED_TRACE(std::string(kindName(kind)) + " at write " + std::to_string(n) + " seed " + std::to_string(seed));
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, encrypted, "volume.img");
  const auto out = vctest::bitlocker::turnOff(volume, credential, [&] { return faulty(n, kind, seed); }, step);
  EXPECT_FALSE(out.finished());
  if (vctest::readAt(volume, 3, 8) == "NTFS    ") {
    EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, vctest::runTool({"ntfsfix", "-n", plain}).status);
    EXPECT_EQ(vctest::bitlocker::ntfsFilesSha256(volume), vctest::bitlocker::ntfsFilesSha256(plain));
    EXPECT_TRUE(sameButLeftOverBlocks(volume, plain));
    return;
  }
  EXPECT_EQ(vctest::bitlocker::readerSha256(volume, credential), viewSha);
  const auto again = vctest::bitlocker::turnOff(volume, credential, {}, step);
  ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
  EXPECT_EQ(sha256File(volume), plainSha);
}

TEST(BitLockerCrashSafety, TurnOffSurvivesAFaultAtEveryWrite) {
  const Volumes& v = Volumes::shared();
  const uint64_t writes = writesOfACleanTurnOff(v.encrypted, v.key, kStep);
  ASSERT_GT(writes, 30u);
  for (uint64_t n = 0; n < writes; ++n) {
    const auto fault = [&](FaultyEngine::Kind kind) {
      faultAndResume(v.encrypted, v.key, v.plainSha, v.plainSha, v.original, n, kind, kStep);
    };
    fault(FaultyEngine::Kind::Crash);
    if (n % 4 == 0) fault(FaultyEngine::Kind::Tear);
    if (n % 4 == 2) fault(FaultyEngine::Kind::Fail);
    if (HasFatalFailure()) return;
  }
}

// A power cut loses any of the writes since the last flush and tears one of
// them: cut during every write of a turn-off, two ways each.
TEST(BitLockerCrashSafety, TurnOffSurvivesAPowerCutAtEveryWrite) {
  const Volumes& v = Volumes::shared();
  const uint64_t writes = writesOfACleanTurnOff(v.encrypted, v.key, kStep);
  for (uint64_t n = 0; n < writes; ++n) {
    for (uint32_t seed : {uint32_t(2 * n + 1), uint32_t(2 * n + 2)}) {
      faultAndResume(v.encrypted, v.key, v.plainSha, v.plainSha, v.original, n, FaultyEngine::Kind::Cut, kStep, seed);
      if (HasFatalFailure()) return;
    }
  }
}

// A volume of 4096-byte sectors, on a medium that writes them whole: a power
// cut during every write of its turn-off.
TEST(BitLockerCrashSafety, VolumeOf4096ByteSectorsSurvivesAPowerCutAtEveryWrite) {
  vctest::TempDir dir;
  const std::string original = dir / "original.img";
  vctest::bitlocker::makeNtfsWithFiles(original, 8 * kMiB, 4096);
  const std::string encrypted = copyOf(dir, original, "encrypted.img");
  ASSERT_TRUE(vctest::bitlocker::turnOn(encrypted, kPassword.secret, nullptr, {}, kStep).finished());
  ASSERT_EQ(vctest::readAt(encrypted, 11, 2), std::string("\x00\x10", 2));
  const Key key = Key::remembered(encrypted, kPassword);
  const std::string plainSha = sha256File(original);
  const uint64_t writes = writesOfACleanTurnOff(encrypted, key, kStep);
  for (uint64_t n = 0; n < writes; ++n) {
    faultAndResume(encrypted, key, plainSha, plainSha, original, n, FaultyEngine::Kind::Cut, kStep, uint32_t(n + 1));
    if (HasFatalFailure()) return;
  }
}

// A turn-on that died in the middle of a step leaves its journal; a turn-off
// then settles that step the other way first, and must survive faults while
// it does.
TEST(BitLockerCrashSafety, ATurnOffAfterADeadTurnOnSurvivesFaultsInItsFirstStep) {
  const Volumes& v = Volumes::shared();
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, v.original, "dead.img");
  uint64_t writes = 0;
  ASSERT_TRUE(vctest::bitlocker::turnOn(copyOf(dir, v.original, "count.img"), kPassword.secret, nullptr,
                                        [&] { return FaultyEngine::counting(&writes); }, kStep)
                  .finished());
  // A crash at the first write whose step's journal stays behind.
  bool journaled = false;
  for (uint64_t n = writes / 2; n < writes && !journaled; ++n) {
    std::filesystem::copy_file(v.original, volume, std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(vctest::bitlocker::turnOn(volume, kPassword.secret, nullptr,
                                           [&] { return faulty(n, FaultyEngine::Kind::Crash, 0); }, kStep)
                     .finished());
    const int fd = ::open(volume.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BitLockerManager engine;
    engine.SetVolume(fd, 0);
    ASSERT_EQ(bitlocker::Unlock(engine, kPassword), BitLockerError::None);
    journaled = engine.metadata().journal().active &&
                engine.metadata().journal().direction == conversion_journal::kEncrypting;
    ::close(fd);
  }
  ASSERT_TRUE(journaled);
  const Key key = Key::remembered(volume, kPassword);
  // The step's record (three copies) and its first writes.
  for (uint64_t n = 0; n < 6; ++n) {
    faultAndResume(volume, key, v.plainSha, v.plainSha, v.original, n, FaultyEngine::Kind::Crash, kStep);
    faultAndResume(volume, key, v.plainSha, v.plainSha, v.original, n, FaultyEngine::Kind::Cut, kStep, uint32_t(n + 1));
    if (HasFatalFailure()) return;
  }
}

// A Windows-made volume, faults spread over its decryption pass.
TEST(BitLockerCrashSafety, WindowsVolumeSurvivesFaultsAcrossThePass) {
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128");
  const Key key = Key::remembered(f.path, {Credential::Kind::Password, f.password});
  // The pass's own steps, as large as the journal allows.
  const uint64_t step = 0;
  const uint64_t writes = writesOfACleanTurnOff(f.path, key, step);
  vctest::TempDir dir;
  const std::string plain = copyOf(dir, f.path, "plain.img");
  ASSERT_TRUE(vctest::bitlocker::turnOff(plain, key).finished());
  for (uint64_t n : {uint64_t(1), writes / 3, writes / 2 + 1, writes - 12}) {
    faultAndResume(f.path, key, f.sha256, f.sha256, plain, n, FaultyEngine::Kind::Crash, step);
  }
  faultAndResume(f.path, key, f.sha256, f.sha256, plain, writes * 2 / 3, FaultyEngine::Kind::Tear, step);
  for (uint64_t n : {writes / 4, writes / 2, writes - 3, writes - 1}) {
    faultAndResume(f.path, key, f.sha256, f.sha256, plain, n, FaultyEngine::Kind::Cut, step, uint32_t(n));
  }
}

// A journal's mark tells a sector's two forms apart wherever their first
// difference lies.
TEST(BitLockerCrashSafety, JournalMarksTellEncryptedFromPlain) {
  std::mt19937 random(7);
  std::vector<uint8_t> encrypted(512);
  for (auto& b : encrypted) b = uint8_t(random());
  conversion_journal journal;
  journal.active = true;
  journal.size = 512;
  journal.marks.resize(1);
  for (const auto& [byte, bit] : std::vector<std::pair<size_t, unsigned>>{{0, 0}, {0, 7}, {5, 3}, {15, 7}}) {
    SCOPED_TRACE("first difference at byte " + std::to_string(byte) + " bit " + std::to_string(bit));
    std::vector<uint8_t> plain = encrypted;
    plain[byte] ^= uint8_t(1u << bit);
    for (size_t i = byte + 1; i < plain.size(); ++i) plain[i] = uint8_t(random());
    ASSERT_TRUE(conversion_journal::mark(encrypted.data(), plain.data(), 16, journal.marks[0]));
    EXPECT_TRUE(journal.encrypted(0, encrypted.data()));
    EXPECT_FALSE(journal.encrypted(0, plain.data()));
  }
  std::vector<uint8_t> plain = encrypted;
  plain[16] ^= 1;
  EXPECT_FALSE(conversion_journal::mark(encrypted.data(), plain.data(), 16, journal.marks[0]));
  // A sector that keeps its form.
  journal.marks[0] = conversion_journal::mark_encrypted(encrypted.data());
  EXPECT_TRUE(journal.encrypted(0, encrypted.data()));
  journal.marks[0] = conversion_journal::mark_plain(encrypted.data());
  EXPECT_FALSE(journal.encrypted(0, encrypted.data()));
}

// A volume that an earlier version left in the middle of a step, its
// journal holding a 64-bit fingerprint of each sector's encrypted form,
// reads the same and a turn-off finishes it.
TEST(BitLockerCrashSafety, AStepJournaledByAnEarlierVersionResumes) {
  const Volumes& v = Volumes::shared();
  vctest::TempDir dir;
  const std::string volume = copyOf(dir, v.encrypted, "volume.img");
  {
    const int fd = ::open(volume.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BitLockerManager engine;
    engine.SetVolume(fd, 0);
    ASSERT_EQ(v.key.unlock(engine), BitLockerError::None);
    auto& m = engine.metadata();
    const uint64_t sector = engine.SectorSize(), e = m.encrypted_volume_size(), n = kMiB / sector;
    conversion_journal journal;
    journal.active = true;
    journal.version = 1;
    journal.offset = e - kMiB;
    journal.size = kMiB;
    journal.sector = uint32_t(sector);
    std::vector<uint8_t> bytes(kMiB);
    engine.ReadRawData(bytes.data(), bytes.size(), journal.offset);
    std::vector<bool> metadata(n);
    for (uint64_t i = 0; i < n; ++i) {
      metadata[i] = m.contains_metadata(journal.offset + i * sector, sector);
      journal.fingerprints.push_back(metadata[i] ? 0 : bitlocker::sector_fingerprint(&bytes[i * sector], sector));
    }
    MetadataRecorder recorder(engine);
    ASSERT_TRUE(recorder.prepare());
    recorder.record(e, MetadataRecorder::kRunning, MetadataRecorder::kDecrypted, &journal);
    // Of the step's write, every other run of eight sectors landed.
    for (uint64_t i = 0; i < n; ++i) {
      if (metadata[i] || i / 8 % 2 != 0) continue;
      const uint64_t o = journal.offset + i * sector;
      ASSERT_TRUE(engine.AesDecryptSectors(&bytes[i * sector], 1, o));
      engine.WriteRawData(&bytes[i * sector], sector, o);
    }
    ::close(fd);
  }
  EXPECT_EQ(vctest::bitlocker::readerSha256(volume, v.key), v.plainSha);
  const auto out = vctest::bitlocker::turnOff(volume, v.key, {}, kStep);
  ASSERT_TRUE(out.finished()) << bitlocker::describe(out.error) << out.exception;
  EXPECT_EQ(sha256File(volume), v.plainSha);
}

TEST(BitLockerCrashSafety, ATurnOffKilledMidPassResumes) {
  const Volumes& v = Volumes::shared();
  std::mt19937 random(std::random_device{}());
  for (int reports : {1, 4, 9}) {
    SCOPED_TRACE("killed after " + std::to_string(reports) + " steps");
    vctest::TempDir dir;
    const std::string volume = copyOf(dir, v.encrypted, "volume.img");
    int pipeFds[2], holdFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::pipe(holdFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      ::close(holdFds[1]);
      int steps = 0;
      vctest::bitlocker::turnOff(volume, v.key, {}, kStep / 2, [&](uint64_t, uint64_t) {
        // However slowly the parent is scheduled, the pass never gets past
        // the step after the one it waits for: the kill lands mid-pass.
        char hold;
        if (++steps > reports + 1) return ::read(holdFds[0], &hold, 1) == 1;
        return ::write(pipeFds[1], "s", 1) == 1;
      });
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    ::close(holdFds[0]);
    char c;
    for (int i = 0; i < reports && ::read(pipeFds[0], &c, 1) == 1; ++i) {
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ::close(holdFds[1]);
    EXPECT_EQ(vctest::bitlocker::readerSha256(volume, v.key), v.plainSha);
    const auto again = vctest::bitlocker::turnOff(volume, v.key);
    ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
    EXPECT_EQ(sha256File(volume), v.plainSha);
  }
}

// A turn-on that dies leaves the file system readable, plain or through
// the reader, and turning on again with the same password finishes it.
TEST(BitLockerCrashSafety, TurnOnSurvivesFaultsAcrossThePass) {
  const Volumes& v = Volumes::shared();
  uint64_t writes = 0;
  {
    vctest::TempDir dir;
    const std::string volume = copyOf(dir, v.original, "count.img");
    ASSERT_TRUE(vctest::bitlocker::turnOn(volume, kPassword.secret, nullptr,
                                          [&] { return FaultyEngine::counting(&writes); }, kStep)
                    .finished());
  }
  // Crashes at chosen writes; power cuts spread over the whole pass.
  std::vector<std::pair<uint64_t, FaultyEngine::Kind>> faults;
  for (uint64_t n : {uint64_t(0), uint64_t(2), uint64_t(5), writes / 2, writes - 1}) {
    faults.emplace_back(n, FaultyEngine::Kind::Crash);
  }
  const uint64_t spacing = std::max<uint64_t>(1, writes / 12);
  for (uint64_t n = 0; n < writes; n += spacing) faults.emplace_back(n, FaultyEngine::Kind::Cut);
  faults.emplace_back(writes - 1, FaultyEngine::Kind::Cut);
  for (const auto& [n, kind] : faults) {
    SCOPED_TRACE(std::string(kindName(kind)) + " at write " + std::to_string(n));
    vctest::TempDir dir;
    const std::string volume = copyOf(dir, v.original, "volume.img");
    EXPECT_FALSE(vctest::bitlocker::turnOn(volume, kPassword.secret, nullptr,
                                           [&] { return faulty(n, kind, uint32_t(n * 31 + 7)); }, kStep)
                     .finished());
    const bool turnedOn = vctest::readAt(volume, 3, 8) == "-FVE-FS-";
    // Until its boot sector is written the volume is the plain file system,
    // with only its free clusters touched.
    if (turnedOn) {
      EXPECT_EQ(vctest::bitlocker::readerSha256(volume, kPassword), v.plainSha);
    } else {
      EXPECT_EQ(vctest::runTool({"ntfscat", volume, "big.bin"}).out, vctest::bitlocker::bigFile());
    }
    const auto again = vctest::bitlocker::turnOn(volume, kPassword.secret, nullptr, {}, kStep);
    ASSERT_TRUE(again.finished()) << bitlocker::describe(again.error) << again.exception;
    if (turnedOn) {
      EXPECT_EQ(vctest::bitlocker::readerSha256(volume, kPassword), v.plainSha);
    }
    ASSERT_TRUE(vctest::bitlocker::turnOff(volume, kPassword).finished());
    EXPECT_EQ(vctest::runTool({"ntfscat", volume, "big.bin"}).out, vctest::bitlocker::bigFile());
    EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
  }
}

}  // namespace
