// Turning BitLocker on in place: a 256 MiB volume made by mkntfs becomes a
// BitLocker volume that independent readers open (dislocker decrypts it to
// the original bytes with the password and the recovery password, cryptsetup
// lists its protectors), and our turn-off brings the same files back.
#include <gtest/gtest.h>

#include <regex>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FuncLayer/DiskImage.h"
#include "support/TempDir.h"

namespace {

using bitlocker::Credential;
using vctest::bitlocker::sha256File;

constexpr uint64_t kMiB = 1ull << 20;

TEST(TurnOn, OthersReadTheVolumeAndTurnOffRestoresIt) {
  vctest::TempDir dir;
  const std::string original = dir / "original.img", volume = dir / "volume.img";
  // ASCII: dislocker widens each byte of a password to UTF-16 on its own.
  const std::string password = "Password 256 MiB";
  vctest::bitlocker::makeNtfsWithFiles(original, 256 * kMiB);
  vctest::copySparse(original, volume);
  const std::string expected = sha256File(original);

  std::string recovery;
  uint64_t last = 0, total = 0;
  const auto on = vctest::bitlocker::turnOn(volume, password, &recovery, {}, 0, 0, [&](uint64_t current, uint64_t all) {
    last = current, total = all;
    return true;
  });
  ASSERT_TRUE(on.finished()) << bitlocker::describe(on.error) << on.exception;
  EXPECT_EQ(last, total);
  EXPECT_EQ(vctest::readAt(volume, 3, 8), "-FVE-FS-");
  EXPECT_TRUE(std::regex_match(recovery, std::regex("([0-9]{6}-){7}[0-9]{6}"))) << recovery;

  const auto dump = vctest::runTool({"cryptsetup", "bitlkDump", volume});
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_NE(dump.out.find("VMK protected with passphrase"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("VMK protected with recovery passphrase"), std::string::npos) << dump.out;

  for (const std::string& credential : {"-u" + password, "-p" + recovery}) {
    SCOPED_TRACE(credential.substr(0, 2));
    const std::string out = dir / "dislocker.img";
    const auto dis = vctest::runTool({"dislocker-file", "-q", "-V", volume, credential, "--", out});
    ASSERT_EQ(dis.status, 0) << dis.out;
    EXPECT_EQ(sha256File(out), expected);
    std::filesystem::remove(out);
  }

  const auto off = vctest::bitlocker::turnOff(volume, Credential{Credential::Kind::Password, password});
  ASSERT_TRUE(off.finished()) << bitlocker::describe(off.error) << off.exception;
  EXPECT_EQ(vctest::runTool({"ntfsfix", "-n", volume}).status, 0);
  EXPECT_EQ(vctest::runTool({"ntfscat", volume, "big.bin"}).out, vctest::bitlocker::bigFile());
  EXPECT_EQ(vctest::runTool({"ntfscat", volume, "note.txt"}).out, vctest::bitlocker::noteFile());
  EXPECT_EQ(sha256File(volume), expected);
}

}  // namespace
