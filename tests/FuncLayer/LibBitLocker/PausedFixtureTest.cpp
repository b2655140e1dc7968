// The Windows-made volume whose conversion was paused part way. Its
// published copy was stripped: both EOW information copies read as zeros,
// so nothing tells its encrypted blocks from its plain ones. Its metadata
// still reads and its password and recovery password check (the volume key
// is the one cryptsetup finds); reading and turning it off are refused with
// that reason, and a refused turn-off leaves every byte as it was.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::BitLockerManager;
using bitlocker::Credential;
using vctest::bitlocker::pausedFixture;

constexpr uint64_t kMiB = 1ull << 20;

struct OpenVolume {
  explicit OpenVolume(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd, 0) << path;
    engine.SetVolume(fd, 0);
  }
  ~OpenVolume() { ::close(fd); }
  int fd;
  BitLockerManager engine;
};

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

TEST(PausedFixture, MetadataReadsAsAPausedDecryptionWithBlankEowInformation) {
  OpenVolume v(pausedFixture().path);
  EXPECT_FALSE(v.engine.ParserBitLocker());
  EXPECT_EQ(v.engine.LastError(), BitLockerError::EowInformationMissing);
  auto& m = v.engine.metadata();
  EXPECT_EQ(m.information_offset(), (std::array<uint64_t, 3>{0x2195000, 0x2c1d000, 0x373a000}));
  EXPECT_EQ(m.eow_information_offset(), (std::array<uint64_t, 2>{0x21b7000, 0x31ab000}));
  EXPECT_EQ(m.vblock_offset(), 0x21a5000u);
  EXPECT_EQ(m.vblock_size(), 8192u);
  EXPECT_EQ(m.encrypted_volume_size(), 100 * kMiB);
  EXPECT_TRUE(m.process_of_paused());
  EXPECT_TRUE(m.process_of_decrypt());
  EXPECT_EQ(v.engine.GetBitLockerStatus(), BitLockerManager::kStatusPausedDecrypting);
  EXPECT_EQ(m.eow_region_count(), 0u);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_PASSWORD), 1u);
  EXPECT_EQ(v.engine.GetProtectorsCount(bitlocker::PROTECTOR_RECOVERY_PASSWORD), 1u);
}

// The volume also carries a clear key, so each credential is checked
// against its own protector: the right one gives the volume key, a wrong one
// is refused, through the engine and through the facade's check.
TEST(PausedFixture, PasswordAndRecoveryPasswordEachCheck) {
  const auto& f = pausedFixture();
  const std::string key = cryptsetupVolumeKey(f.path, f.password);
  ASSERT_EQ(key.size(), 32u) << key;
  struct Case {
    Credential::Kind kind;
    bitlocker::protector_type_t protector;
    std::string right, wrong;
  };
  const Case cases[] = {
      {Credential::Kind::Password, bitlocker::PROTECTOR_PASSWORD, f.password, "anaconda2"},
      {Credential::Kind::RecoveryPassword, bitlocker::PROTECTOR_RECOVERY_PASSWORD, f.recovery,
       "111111-111111-111111-111111-111111-111111-111111-111111"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    {
      OpenVolume v(f.path);
      EXPECT_EQ(bitlocker::Unlock(v.engine, {c.kind, c.right}), BitLockerError::EowInformationMissing);
      EXPECT_EQ(vctest::bitlocker::toHex(v.engine.metadata().fvek_key().data(), v.engine.metadata().fvek_key().size()),
                key);
    }
    {
      OpenVolume v(f.path);
      EXPECT_EQ(bitlocker::Unlock(v.engine, {c.kind, c.wrong}), BitLockerError::KeyNotAccepted);
    }
    OpenVolume right(f.path), wrong(f.path);
    EXPECT_TRUE(bitlocker::CheckProtectorKey(right.engine, c.right, c.protector));
    EXPECT_FALSE(bitlocker::CheckProtectorKey(wrong.engine, c.wrong, c.protector));
  }
}

TEST(PausedFixture, ReadingAndTurnOffAreRefusedAndNothingIsWritten) {
  const auto& f = pausedFixture();
  vctest::TempDir dir;
  const std::string copy = dir / "paused.img";
  std::filesystem::copy_file(f.path, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string before = vctest::bitlocker::sha256File(copy);

  {
    OpenVolume v(copy);
    bitlocker::Unlock(v.engine, {Credential::Kind::Password, f.password});
    BitLockerError error = BitLockerError::None;
    EXPECT_FALSE(bitlocker::PlainVolume::Open(v.engine, &error));
  }
  const auto out = vctest::bitlocker::turnOff(copy, vctest::bitlocker::Key({Credential::Kind::Password, f.password}));
  EXPECT_FALSE(out.finished());
  EXPECT_EQ(out.error, BitLockerError::EowInformationMissing);
  EXPECT_EQ(vctest::bitlocker::sha256File(copy), before);

  const std::string bench = std::string(VC_BIN_DIR) + "/bench_bitlocker";
  if (!std::filesystem::exists(bench)) return;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--output", dir / "out.img"}, {"--turn-off"}}) {
    std::vector<std::string> argv = {bench, copy, "--password", f.password};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = vctest::runTool(argv);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("both copies of its record of which blocks are encrypted are blank"), std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.img"));
  }
  EXPECT_EQ(vctest::bitlocker::sha256File(copy), before);
}

}  // namespace
