// The benches' command lines: usage, refused arguments, what a run leaves
// behind and what it writes to standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

// Runs the bench programs as child processes and judges them from outside, by exit status, the two
// output streams and the files left behind. Each test passes its own temporary folder as TMPDIR,
// and where that folder must be empty at the end, the bench has to have removed what it put there.
// Help exits with 0 and prints usage to standard output; refused arguments exit with 2 and print
// it to standard error.
vc::ProcessResult bench(const std::string& name, const std::vector<std::string>& args, const std::string& tmp) {
  vc::ProcessSpec spec;
  spec.program = std::string(VC_BIN_DIR) + "/" + name;
  spec.args = args;
  spec.extraEnv = {"TMPDIR=" + tmp};
  // Bounds the wait, so a bench that hangs cannot hold up the tests for good.
  spec.timeout = std::chrono::minutes(3);
  return vc::ProcessRunner::shared().run(spec);
}

bool isEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }

// Folders of the device-monitor bench directly in /tmp.
std::vector<std::string> monitorFoldersInTmp() {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp"))
    if (entry.path().filename().string().rfind("volcraft-monitor-bench-", 0) == 0) found.push_back(entry.path());
  // A directory is listed in no fixed order; sorting lets two listings be compared as a whole.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(BenchDeviceMonitor, HelpPrintsUsageAndBadArgumentsExitNonZero) {
  vctest::TempDir tmp;
  for (const char* help : {"--help", "-h"}) {
    const vc::ProcessResult r = bench("bench_device_monitor", {help}, tmp.path());
    EXPECT_EQ(r.exitStatus, 0) << help;
    EXPECT_EQ(r.out, "usage: bench_device_monitor [passes] [idle seconds]\n") << help;
    EXPECT_EQ(r.err, "") << help;
  }
  // Number parsers such as strtol accept " 3", "+3" and the start of "3x", so these cases demand a
  // stricter check. Help counts only when it stands alone.
  const std::vector<std::vector<std::string>> bad = {
      {"abc"}, {"0"}, {"-5"}, {"3x"}, {""}, {" 3"}, {"+3"}, {"1", "0"}, {"1", "nan"}, {"1", "1", "1"}, {"--help", "1"}};
  for (const auto& args : bad) {
    const vc::ProcessResult r = bench("bench_device_monitor", args, tmp.path());
    const std::string shown = testing::PrintToString(args);
    EXPECT_EQ(r.exitStatus, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_NE(r.err.find("usage: bench_device_monitor"), std::string::npos) << shown;
  }
  EXPECT_TRUE(isEmpty(tmp.path()));
}

TEST(BenchDeviceMonitor, ARunRemovesItsMachineAndWritesNothingToStandardError) {
  vctest::TempDir tmp;
  // Folders from other runs may already be there, so the test compares before with after instead
  // of expecting none.
  const std::vector<std::string> before = monitorFoldersInTmp();
  const vc::ProcessResult r = bench("bench_device_monitor", {"1", "1"}, tmp.path());
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("one monitor pass"), std::string::npos) << r.out;
  // A figure divided by a zero count would be printed as nan.
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(isEmpty(tmp.path()));
  EXPECT_EQ(monitorFoldersInTmp(), before);
}

TEST(BenchCopyDisk, OneCopyWritesNothingToStandardError) {
  vctest::TempDir tmp;
  const std::string source = tmp / "source.img", target = tmp / "target.img";
  for (const std::string& image : {source, target})
    ASSERT_TRUE(vc::ProcessRunner::shared().run({"truncate", {"-s", "16M", image}}).ok());
  // Writes a new partition table with one partition of 4 MiB from sector 2048. The target stays
  // blank until the first copy.
  ASSERT_TRUE(vc::ProcessRunner::shared().run({"sgdisk", {"-o", "-n", "1:2048:+4M", source}}).ok());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--copy", source, target}, {"--copy", source, target, "--sector"}}) {
    // The second round, with --sector, writes over the target that the first one filled.
    const vc::ProcessResult r = bench("bench_copy_disk", args, tmp.path());
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(r.err, "") << testing::PrintToString(args);
  }
}

}  // namespace

TEST(BenchDiskCopies, HelpPrintsUsageAndBadArgumentsRunNothing) {
  vctest::TempDir tmp;
  for (const std::string name : {"bench_clone_disk", "bench_copy_disk"}) {
    for (const char* help : {"--help", "-h"}) {
      const vc::ProcessResult r = bench(name, {help}, tmp.path());
      EXPECT_EQ(r.exitStatus, 0) << name << " " << help;
      // rfind from position 0 matches only at the start, so the usage must be the first thing
      // printed.
      EXPECT_EQ(r.out.rfind("usage: " + name, 0), 0u) << name << " " << help << ": " << r.out;
      EXPECT_EQ(r.err, "") << name;
    }
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"--runs"}, {"--runs", "0"}, {"--runs", "2x"}, {"--runs", "-1"}, {"--dir"},
        {"--dir", ""}, {"--help", "--keep"}, {"--keep", "extra"}, {"--clone", "M"}, {"--copy", "S"},
        {"--beside"}, {"--beside", "no-such-bench"}};
    for (const auto& args : bad) {
      const vc::ProcessResult r = bench(name, args, tmp.path());
      const std::string shown = name + " " + testing::PrintToString(args);
      EXPECT_EQ(r.exitStatus, 2) << shown;
      // Nothing on standard output shows that the arguments were refused before any result was
      // printed.
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_NE(r.err.find("usage: " + name), std::string::npos) << shown;
    }
  }
  // Checked once after both programs and all their cases, since they share the folder.
  EXPECT_TRUE(isEmpty(tmp.path()));
}
