// Volumes the engine builds itself (boot sector, metadata block, protectors,
// sector ciphers of every method) from a real NTFS volume: the engine reads
// them back byte for byte, the ntfs-3g tools read the decrypted volume, and
// dislocker, an independent reader, decrypts them to the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BitLockerFixtures.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/PlainVolume.h"
#include "FuncLayer/LibBitLocker/Unlock.h"
#include "SyntheticVolume.h"
#include "support/TempDir.h"

namespace {

using bitlocker::BitLockerError;
using bitlocker::Credential;

constexpr uint64_t kVolumeBytes = 24u << 20;

// A fresh NTFS volume with two files, the first of them larger than a
// cluster run.
void makeNtfs(const vctest::TempDir& dir, const std::string& image) {
  vctest::makeSparse(image, kVolumeBytes);
  ASSERT_EQ(vctest::runTool({"mkntfs", "-F", "-Q", "-q", "-c", "4096", image}).status, 0);
  std::string big;
  for (int i = 0; i < 300000; ++i) big += char('a' + i % 26);
  vctest::writeFile(dir / "big.txt", big);
  vctest::writeFile(dir / "small.txt", "hello from a synthetic volume\n");
  for (const char* f : {"big.txt", "small.txt"}) {
    ASSERT_EQ(vctest::runTool({"ntfscp", "-q", image, dir / f, f}).status, 0);
  }
}

bool writePlain(const std::string& image, const Credential& credential, const std::string& out,
                BitLockerError* error) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  bitlocker::BitLockerManager engine;
  engine.SetVolume(fd, 0);
  *error = bitlocker::Unlock(engine, credential);
  auto plain = *error == BitLockerError::None ? bitlocker::PlainVolume::Open(engine, error) : nullptr;
  bool ok = plain != nullptr;
  if (ok) {
    std::vector<uint8_t> bytes(plain->Size());
    ok = plain->ReadAt(bytes.data(), bytes.size(), 0);
    vctest::writeFile(out, std::string(bytes.begin(), bytes.end()));
  }
  ::close(fd);
  return ok;
}

class SyntheticVolume : public ::testing::TestWithParam<uint16_t> {};

TEST_P(SyntheticVolume, EngineNtfsToolsAndDislockerReadWhatTheEngineBuilt) {
  vctest::TempDir dir;
  const std::string original = dir / "original.img", volume = dir / "bitlocker.img";
  makeNtfs(dir, original);
  vctest::copySparse(original, volume);
  const auto built = vctest::bitlocker::makeBitLockerVolume(volume, {GetParam(), "synthetic-pass"});
  ASSERT_EQ(built.error, "");
  const std::string expected = vctest::bitlocker::sha256File(original);
  EXPECT_NE(vctest::bitlocker::sha256File(volume), expected);

  BitLockerError error;
  ASSERT_TRUE(writePlain(volume, {Credential::Kind::Password, "synthetic-pass"}, dir / "plain.img", &error))
      << bitlocker::describe(error);
  EXPECT_EQ(vctest::bitlocker::sha256File(dir / "plain.img"), expected);
  ASSERT_TRUE(writePlain(volume, {Credential::Kind::RecoveryPassword, built.recovery}, dir / "plain2.img", &error))
      << bitlocker::describe(error);
  EXPECT_EQ(vctest::bitlocker::sha256File(dir / "plain2.img"), expected);

  const auto info = vctest::runTool({"ntfsinfo", "-m", dir / "plain.img"});
  EXPECT_EQ(info.status, 0) << info.out;
  const auto list = vctest::runTool({"ntfsls", dir / "plain.img"});
  EXPECT_NE(list.out.find("big.txt"), std::string::npos) << list.out;
  EXPECT_EQ(vctest::runTool({"ntfscat", dir / "plain.img", "small.txt"}).out, "hello from a synthetic volume\n");

  // dislocker decrypts the same volume to the same bytes.
  const auto dis = vctest::runTool({"dislocker-file", "-q", "-V", volume, "-usynthetic-pass", "--", dir / "dis.img"});
  ASSERT_EQ(dis.status, 0) << dis.out;
  EXPECT_EQ(vctest::bitlocker::sha256File(dir / "dis.img"), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, SyntheticVolume,
                         ::testing::Values(0x8000, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005),
                         [](const auto& info) { return "method_" + std::to_string(info.param); });

}  // namespace
