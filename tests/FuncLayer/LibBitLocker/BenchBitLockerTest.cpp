// bench_bitlocker's command line: the whole decrypted volume and its last
// line on success; a wrong credential, a volume it cannot serve or bad
// arguments exit non-zero and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "BitLockerFixtures.h"
#include "ConversionVolumes.h"
#include "FuncLayer/DiskImage.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/TempDir.h"

namespace {

// Both tests skip when this program is absent, since the benchmarks are an optional part of the
// build.
const std::string kBench = std::string(VC_BIN_DIR) + "/bench_bitlocker";

TEST(BenchBitLocker, DecryptsTheWholeVolumeAndReportsItsLastLine) {
  if (!std::filesystem::exists(kBench)) GTEST_SKIP() << "benchmarks not built";
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
  vctest::TempDir dir;
  const auto r = vctest::runTool({kBench, f.path, "--startup-key", vctest::bitlocker::startupKeyPath(), "--output",
                                  dir / "out.img"});
  ASSERT_EQ(r.status, 0) << r.out;
  // 104857600 is 100 * 1024 * 1024, the full 100 MiB volume. The closing anchor requires this line
  // to be the last output.
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(decrypted 104857600 bytes in [0-9.]+ s \([0-9.]+ MB/s\)\n$)")))
      << r.out;
  EXPECT_EQ(vctest::bitlocker::sha256File(dir / "out.img"), f.sha256);
}

// Runs a table of refused command lines. All of them share one output path, so a file left by any
// case would show in the check after it.
TEST(BenchBitLocker, RefusesWithAReasonAndWritesNothing) {
  if (!std::filesystem::exists(kBench)) GTEST_SKIP() << "benchmarks not built";
  const auto& f = vctest::bitlocker::fixture("bitlk-aes-xts-128-startup-key");
  vctest::TempDir dir;
  // One MiB of zeros: an image that opens but carries no BitLocker volume.
  vctest::writeFile(dir / "plain.img", std::string(1 << 20, '\0'));
  const std::string out = dir / "out.img", hibernated = dir / "hibernated.img";
  vctest::bitlocker::makeNtfsWithFiles(hibernated, 64 << 20);
  vctest::putNtfsHiberfile(hibernated, "HIBR");
  // Taken after the hibernation file is in place, so that a later difference can only come from
  // the program's runs.
  const std::string hibernatedBefore = vctest::bitlocker::sha256File(hibernated);
  struct Case {
    std::vector<std::string> args;
    // In this table, 1 stands for an image or credential that was refused and 2 for arguments that
    // were rejected.
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{f.path, "--recovery-password", "111111-111111-111111-111111-111111-111111-111111-111111", "--output", out}, 1,
       "does not unlock"},
      {{f.path, "--clear-key", "--output", out}, 1, "does not unlock"},
      {{dir / "plain.img", "--clear-key", "--output", out}, 1, "not a BitLocker volume"},
      {{dir / "missing.img", "--clear-key", "--output", out}, 1, "cannot open"},
      {{f.path, "--clear-key"}, 2, "no --output"},
      {{f.path, "--output", out}, 2, "no credential"},
      {{f.path, "--clear-key", "--password", "x", "--output", out}, 2, "given twice"},
      {{f.path, "--turn-off", "--output", out}, 2, "with another operation"},
      {{f.path, "--turn-on", "--clear-key"}, 2, "--turn-on needs --password"},
      {{hibernated, "--turn-on", "--password", "Password 64 MiB"}, 1, "cannot turn on: Windows hibernated this volume"},
      {{f.path, "--clear-key", "--output", out, "--verbose"}, 2, "unknown option"},
      {{"--clear-key", "--output", out}, 2, "no image"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kBench};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = vctest::runTool(argv);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Checked after each run rather than once at the end, so a failure appears with the output of
    // the case that caused it.
    EXPECT_FALSE(std::filesystem::exists(out)) << r.out;
  }
  // Turning on works on the image itself and has no output file, so the unchanged hash is what
  // shows that the refusal wrote nothing.
  EXPECT_EQ(vctest::bitlocker::sha256File(hibernated), hibernatedBefore);
}

}  // namespace
