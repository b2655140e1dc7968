// The Windows-made BitLocker volumes: every credential images.conf lists
// unlocks its volume, the whole decrypted volume has the SHA-256 that
// images.conf gives, and the ntfs-3g tools read it. Wrong credentials fail
// cleanly; the password key derivation gives the volume key cryptsetup finds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <cstring>
#include <thread>
#include <memory>

#include "BitLockerFixtures.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::BitLockerManager;
using bitlocker::Credential;
using bitlocker::PlainVolume;
using vctest::bitlocker::fixture;
using vctest::bitlocker::FixtureImage;

// An engine on a read-only descriptor of one image.
struct OpenVolume {
  explicit OpenVolume(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd, 0) << path;
    engine.SetVolume(fd, 0);
  }
  ~OpenVolume() { ::close(fd); }
  int fd;
  BitLockerManager engine;
};

// Writes the whole plain volume to `path` in large reads.
bool writePlain(PlainVolume& plain, const std::string& path) {
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<uint8_t> buffer(16u << 20);
  bool ok = out >= 0;
  for (uint64_t at = 0; ok && at < plain.Size(); at += buffer.size()) {
    const uint64_t n = std::min<uint64_t>(buffer.size(), plain.Size() - at);
    ok = plain.ReadAt(buffer.data(), n, at) && ::pwrite(out, buffer.data(), n, off_t(at)) == ssize_t(n);
  }
  return ::close(out) == 0 && ok;
}

struct CredentialCase {
  std::string image;
  Credential::Kind kind;
};

void PrintTo(const CredentialCase& c, std::ostream* os) { *os << c.image << " kind " << int(c.kind); }

std::string secretOf(const FixtureImage& f, Credential::Kind kind) {
  switch (kind) {
    case Credential::Kind::Password:
      return f.password;
    case Credential::Kind::RecoveryPassword:
      return f.recovery;
    case Credential::Kind::StartupKey:
      return vctest::bitlocker::startupKeyPath();
    case Credential::Kind::StartupKeyBytes:
      return vctest::readFile(vctest::bitlocker::startupKeyPath());
    case Credential::Kind::ClearKey:
      break;
  }
  return {};
}

class FixtureCredential : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(FixtureCredential, UnlocksAndDecryptsTheWholeVolume) {
  const FixtureImage& f = fixture(GetParam().image);
  OpenVolume v(f.path);
  // Unlocked off the calling thread, as the interface must.
  auto pending = bitlocker::UnlockAsync(v.engine, {GetParam().kind, secretOf(f, GetParam().kind)});
  ASSERT_EQ(pending.get(), BitLockerError::None);

  BitLockerError error;
  auto plain = PlainVolume::Open(v.engine, &error);
  ASSERT_TRUE(plain) << bitlocker::describe(error);
  vctest::TempDir dir;
  const std::string out = dir / "plain.img";
  ASSERT_TRUE(writePlain(*plain, out));
  EXPECT_EQ(vctest::bitlocker::sha256File(out), f.sha256);

  // The published volumes were cleared down to a few sectors (most of their
  // $MFT reads as decrypted zeros, for every reader), so the ntfs-3g tools
  // cannot open them; what is left of NTFS is checked here, and the tools
  // read the volumes this engine builds (SyntheticVolumeTest).
  std::vector<uint8_t> boot(512), record(1024);
  ASSERT_TRUE(plain->ReadAt(boot.data(), boot.size(), 0));
  EXPECT_EQ(0, std::memcmp(boot.data() + 3, "NTFS    ", 8));
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);
  uint64_t serial, mftCluster;
  std::memcpy(&serial, boot.data() + 0x48, 8);
  std::memcpy(&mftCluster, boot.data() + 0x30, 8);
  EXPECT_EQ(serial, std::stoull(f.uuid, nullptr, 16));
  const uint64_t clusterBytes = uint64_t(boot[11] | boot[12] << 8) * boot[13];
  ASSERT_TRUE(plain->ReadAt(record.data(), record.size(), mftCluster * clusterBytes));
  EXPECT_EQ(0, std::memcmp(record.data(), "FILE", 4));
}

std::vector<CredentialCase> fixtureCredentials() {
  return {
      {"bitlk-aes-xts-128", Credential::Kind::Password},
      {"bitlk-aes-xts-128", Credential::Kind::RecoveryPassword},
      {"bitlk-aes-cbc-128", Credential::Kind::Password},
      {"bitlk-aes-cbc-128", Credential::Kind::RecoveryPassword},
      {"bitlk-aes-cbc-elephant-128", Credential::Kind::Password},
      {"bitlk-aes-cbc-elephant-128", Credential::Kind::RecoveryPassword},
      {"bitlk-aes-xts-128-startup-key", Credential::Kind::RecoveryPassword},
      {"bitlk-aes-xts-128-startup-key", Credential::Kind::StartupKey},
  };
}

std::string caseName(const ::testing::TestParamInfo<CredentialCase>& info) {
  static const char* const kKinds[] = {"ClearKey", "Password", "RecoveryPassword", "StartupKey"};
  std::string name = info.param.image;
  std::replace(name.begin(), name.end(), '-', '_');
  return name + "_" + kKinds[int(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(Windows, FixtureCredential, ::testing::ValuesIn(fixtureCredentials()), caseName);

TEST(FixtureCredentials, ConfListsNoVolumeOrCredentialTheTableMisses) {
  size_t credentials = 0;
  for (const auto& f : vctest::bitlocker::fixtureImages()) {
    credentials += !f.password.empty() + !f.recovery.empty() + (f.name.find("startup-key") != std::string::npos);
  }
  EXPECT_EQ(credentials, fixtureCredentials().size());
}

TEST(FixtureCredentials, WrongCredentialsFailCleanlyAndTheRightOneStillOpens) {
  const FixtureImage& f = fixture("bitlk-aes-xts-128");
  OpenVolume v(f.path);
  std::string wrongRecovery = f.recovery;
  wrongRecovery.replace(0, 6, "000000");  // a well-formed group, the wrong value
  std::string badCheckDigit = f.recovery;
  badCheckDigit[5] = badCheckDigit[5] == '9' ? '0' : char(badCheckDigit[5] + 1);
  const Credential wrong[] = {
      {Credential::Kind::Password, "anaconda!"},
      {Credential::Kind::Password, ""},
      {Credential::Kind::Password, std::string(300, 'a')},
      {Credential::Kind::RecoveryPassword, wrongRecovery},
      {Credential::Kind::RecoveryPassword, badCheckDigit},
      {Credential::Kind::RecoveryPassword, "not a recovery password"},
      {Credential::Kind::ClearKey, ""},
  };
  for (const auto& c : wrong) {
    EXPECT_EQ(bitlocker::Unlock(v.engine, c), BitLockerError::KeyNotAccepted) << c.secret;
    BitLockerError error;
    EXPECT_FALSE(PlainVolume::Open(v.engine, &error));
    EXPECT_EQ(error, BitLockerError::NotUnlocked);
  }
  EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::StartupKey, vctest::bitlocker::startupKeyPath()}),
            BitLockerError::KeyNotAccepted);
  EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::StartupKey, "/nonexistent.BEK"}),
            BitLockerError::KeyFileUnreadable);
  EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::Password, f.password}), BitLockerError::None);
}

// A startup key is read only from a plain file of key-file size: a named
// pipe (which would hold the unlock up for ever), a link, a folder or a large
// file is refused at once, and the key copied as a plain file opens.
TEST(FixtureCredentials, AStartupKeyIsReadOnlyFromAPlainFile) {
  const FixtureImage& f = fixture("bitlk-aes-xts-128-startup-key");
  vctest::TempDir dir;
  const std::string key = dir / "key.BEK", pipe = dir / "pipe.BEK", link = dir / "link.BEK", big = dir / "big.BEK";
  {
    std::ifstream in(vctest::bitlocker::startupKeyPath(), std::ios::binary);
    std::ofstream(key, std::ios::binary) << in.rdbuf();
  }
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(key.c_str(), link.c_str()), 0);
  std::ofstream(big, std::ios::binary) << std::string(1 << 20, '\0');
  for (const std::string& path : {pipe, link, dir.path(), big}) {
    OpenVolume v(f.path);
    auto pending = bitlocker::UnlockAsync(v.engine, {Credential::Kind::StartupKey, path});
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << path << ": the read waits";
      // A writer that comes and goes lets the waiting open see the end.
      ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    EXPECT_EQ(pending.get(), BitLockerError::KeyFileUnreadable) << path;
  }
  OpenVolume v(f.path);
  EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::StartupKey, key}), BitLockerError::None);
}

// The key file's bytes, read by whoever may read it, unlock as the file does;
// bytes that hold no key, or too many, are no key file.
TEST(FixtureCredentials, AStartupKeysBytesUnlock) {
  const FixtureImage& f = fixture("bitlk-aes-xts-128-startup-key");
  const std::string bytes = vctest::readFile(vctest::bitlocker::startupKeyPath());
  for (const std::string& wrong : {std::string(bytes.size(), '\0'), bytes + std::string(64 * 1024, '\0')}) {
    OpenVolume v(f.path);
    EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::StartupKeyBytes, wrong}), BitLockerError::KeyFileUnreadable);
  }
  OpenVolume v(f.path);
  EXPECT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::StartupKeyBytes, bytes}), BitLockerError::None);
}

TEST(FixtureCredentials, ProtectorsAreFoundByKindInTheVolumesOwnOrder) {
  // This volume lists its recovery password before its password.
  OpenVolume v(fixture("bitlk-aes-cbc-elephant-128").path);
  EXPECT_FALSE(v.engine.ParserBitLocker());
  EXPECT_EQ(v.engine.LastError(), BitLockerError::KeyNotAccepted);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_ALL), 2u);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_PASSWORD), 1u);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_RECOVERY_PASSWORD), 1u);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_EXTERNAL_KEY), 0u);

  // The fill is bounded by the caller's room.
  bitlocker::protector_t records[2];
  std::memset(records, 0, sizeof records);
  records[1].kind = 0xEE;
  v.engine.GetProtectors(bitlocker::PROTECTOR_ALL, records, 1);
  EXPECT_STREQ(records[0].identifier, "B4454890-F4B2-4303-A788-E237176E400B");
  EXPECT_EQ(records[0].kind, bitlocker::PROTECTOR_RECOVERY_PASSWORD);
  EXPECT_EQ(records[1].kind, 0xEE);

  ASSERT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::Password, "anaconda"}), BitLockerError::None);
  // Once open, the volume tells its own recovery password; its entry comes
  // before the password's, so the parse after the unlock reads it.
  bitlocker::protector_t rp{};
  v.engine.GetProtectors(bitlocker::PROTECTOR_RECOVERY_PASSWORD, &rp, 1);
  EXPECT_EQ(rp.key[0], 0);
  ASSERT_TRUE(v.engine.ParserBitLocker());
  v.engine.GetProtectors(bitlocker::PROTECTOR_RECOVERY_PASSWORD, &rp, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rp.key)), fixture("bitlk-aes-cbc-elephant-128").recovery);
  char id[37] = {};
  uint64_t length = sizeof id;
  ASSERT_TRUE(v.engine.GetVolumeIdentifier(id, &length));
  EXPECT_STREQ(id, "D1668FB9-2C16-40AA-8959-3493815234E6");
}

// cryptsetup's volume key: for the Elephant methods it is the data key and
// the tweak key, FVEK bytes 0-15 and 32-47.
std::string cryptsetupVolumeKey(const std::string& image, const std::string& password) {
  const auto dump = vctest::runTool({"cryptsetup", "bitlkDump", "--dump-volume-key", "--key-file", "-", image}, password);
  const auto at = dump.out.find("MK dump:");
  if (dump.status != 0 || at == std::string::npos) return dump.out;
  std::string hex;
  for (char c : dump.out.substr(at + 8)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  return hex;
}

TEST(FixtureCredentials, PasswordDerivationGivesTheVolumeKeyCryptsetupFinds) {
  for (const char* name : {"bitlk-aes-xts-128", "bitlk-aes-cbc-elephant-128"}) {
    const FixtureImage& f = fixture(name);
    OpenVolume v(f.path);
    ASSERT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::Password, f.password}), BitLockerError::None);
    uint8_t fvek[64];
    uint64_t length = sizeof fvek;
    ASSERT_TRUE(v.engine.GetFullVolumeEncryptionKey(fvek, &length));
    std::string ours = vctest::bitlocker::toHex(fvek, length);
    if (length == 64) ours = ours.substr(0, 32) + ours.substr(64, 32);
    EXPECT_EQ(ours, cryptsetupVolumeKey(f.path, f.password)) << name;
  }
  // The same key, known in advance.
  OpenVolume v(fixture("bitlk-aes-xts-128").path);
  ASSERT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::Password, "anaconda"}), BitLockerError::None);
  EXPECT_EQ(vctest::bitlocker::toHex(v.engine.metadata().fvek_key().data(), 32),
            "cc493ad40376cf719d3725073d5c1a6ca5759fc4ad179c95572f16c01a260d66");
}

TEST(FixturePlainVolume, ReadsAtAnyOffsetMatchTheWholeVolume) {
  const FixtureImage& f = fixture("bitlk-aes-cbc-128");
  OpenVolume v(f.path);
  ASSERT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::Password, f.password}), BitLockerError::None);
  auto plain = PlainVolume::Open(v.engine, nullptr, 3);
  ASSERT_TRUE(plain);
  const auto& m = v.engine.metadata();
  // The first 8 MiB and the areas around every BitLocker structure.
  std::vector<uint64_t> places = {0, m.vblock_offset() - 4096};
  for (uint64_t o : m.information_offset()) places.push_back(o - 4096);
  const uint64_t span = 8u << 20;
  for (uint64_t start : places) {
    std::vector<uint8_t> whole(span);
    ASSERT_TRUE(plain->ReadAt(whole.data(), span, start));
    for (uint64_t offset : {1ull, 511ull, 513ull, 4095ull, 65537ull, 3000001ull}) {
      for (uint64_t length : {1ull, 17ull, 512ull, 1000ull, 70000ull}) {
        std::vector<uint8_t> part(length);
        ASSERT_TRUE(plain->ReadAt(part.data(), length, start + offset));
        ASSERT_EQ(0, std::memcmp(part.data(), whole.data() + offset, length)) << start << "+" << offset << "/" << length;
      }
    }
  }
  // The file system's boot sector comes first; the metadata reads as zeros.
  std::vector<uint8_t> sector(512);
  ASSERT_EQ(plain->ReadSector(sector.data(), 0, 1), 1u);
  EXPECT_EQ(0, std::memcmp(sector.data() + 3, "NTFS    ", 8));
  std::vector<uint8_t> meta(65536), zeros(65536, 0);
  ASSERT_TRUE(plain->ReadAt(meta.data(), meta.size(), m.information_offset()[1]));
  EXPECT_EQ(meta, zeros);
  ASSERT_TRUE(plain->ReadAt(meta.data(), m.vblock_size(), m.vblock_offset()));
  EXPECT_TRUE(std::all_of(meta.begin(), meta.begin() + long(m.vblock_size()), [](uint8_t b) { return b == 0; }));
  // Past the end, and writes, are refused.
  EXPECT_FALSE(plain->ReadAt(sector.data(), 512, plain->Size() - 511));
  EXPECT_EQ(plain->ReadSector(sector.data(), plain->Size() / 512, 1), 0u);
  EXPECT_EQ(plain->WriteSector(sector.data(), 0, 1), 0u);
}

// Several readers at once, large and small reads mixed, see what one reader
// sees alone.
TEST(FixturePlainVolume, ConcurrentReadersSeeTheSameBytes) {
  const FixtureImage& f = fixture("bitlk-aes-xts-128");
  OpenVolume v(f.path);
  ASSERT_EQ(bitlocker::Unlock(v.engine, {Credential::Kind::RecoveryPassword, f.recovery}), BitLockerError::None);
  auto plain = PlainVolume::Open(v.engine, nullptr, 3);
  ASSERT_TRUE(plain);
  const uint64_t span = 12u << 20;
  std::vector<uint8_t> alone(span);
  ASSERT_TRUE(plain->ReadAt(alone.data(), span, 0));
  std::vector<std::thread> readers;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      std::vector<uint8_t> mine(span);
      const uint64_t step = t % 2 ? span : 4096 + 512 * t;
      for (uint64_t at = 0; at < span; at += step) {
        const uint64_t n = std::min(step, span - at);
        if (!plain->ReadAt(mine.data() + at, n, at)) ++mismatches;
      }
      if (mine != alone) ++mismatches;
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
