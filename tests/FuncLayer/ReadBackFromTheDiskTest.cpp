// The checks that say they read what a disk holds (the wipe's verify of its
// last pass, the disk copy's check of the target's GPT) read the disk
// itself, not the kernel's cache of it.
//
// The target is a disk that takes writes and flushes in one MiB but keeps
// its old bytes there, while another process keeps that MiB's pages mapped,
// so no drop of the cache takes them: a read through the cache finds what
// was written, the disk holds something else. The check must fail there,
// and pass on an honest disk with the same mapping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "FuncLayer/DiskImage.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "FuncLayer/LibPartitionTable/CCopyDiskPendingOperation.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "FuncLayer/VolumeFixtures.h"
#include "support/FakeProgressClock.h"
#include "support/LyingDisk.h"
#include "support/TempDir.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

struct Outcome {
  bool done = false;
  std::string words;
};

Outcome wipe(const std::string& device, WipeMethod method, DiskWiper::Scope scope) {
  DiskWiper wiper(DiskWiper::Services{nullptr, [](const vc::DeviceWindow&) { return false; }, {}, 4u << 20, 1});
  const DiskWiper::Result r = wiper.Wipe(device, method, {}, scope);
  return {r.ok(), r.text};
}

// A GPT disk of 16 MiB whose one partition holds pattern bytes, beside the target.
std::string gptSource(const std::string& target) {
  const std::string source = target + ".source";
  vctest::makeSparse(source, 16 * kMiB);
  vctest::mustRun({"sgdisk", "-n", "1:2048:+12M", "-t", "1:0700", source});
  vctest::writeAt(source, kMiB, vctest::patternBytes(12 * kMiB, 71));
  return source;
}

Outcome copyDisk(const std::string& source, const std::string& device) {
  CTaskProgress progress(100, std::make_shared<vctest::TickingProgressClock>());
  CCopyDiskPendingOperation engine(&progress, nullptr);
  Outcome out;
  engine.SetFailureReason([&](const std::string& reason) { out.words = reason; });
  out.done = engine.ExecuteTask(source, device, true);
  return out;
}

// One check: the target's size and bytes before, the MiB the disk keeps
// (and that is mapped), the run, and what its failure must say.
struct Check {
  const char* name;
  uint64_t bytes;
  uint64_t kept;  // offset of the MiB whose writes the disk drops
  std::function<void(const std::string& image)> prepare;
  std::function<Outcome(const std::string& device, const std::string& image)> run;
  const char* refusal;
  // What the honest disk must hold afterwards, asked of the image; "" when it does.
  std::function<std::string(const std::string& image)> oracle = nullptr;
};

// sgdisk's verdict on the table the honest copy wrote.
std::string sgdiskFindsNoProblem(const std::string& image) {
  const vctest::ToolResult r = vctest::runTool({"sgdisk", "-v", image});
  return r.status == 0 && r.out.find("No problems found") != std::string::npos ? std::string() : r.out;
}

const std::vector<Check>& checks() {
  static const std::vector<Check> all = {
      {"the whole-disk wipe's verify, zeros", 8 * kMiB, 2 * kMiB,
       [](const std::string& image) { vctest::writeAt(image, 0, vctest::patternBytes(8 * kMiB, 72)); },
       [](const std::string& device, const std::string&) {
         return wipe(device, WipeMethod::onePassZeros, DiskWiper::Scope::Whole);
       },
       "differs from the data written"},
      {"the whole-disk wipe's verify, three passes", 8 * kMiB, 5 * kMiB,
       [](const std::string& image) { vctest::writeAt(image, 0, vctest::patternBytes(8 * kMiB, 73)); },
       [](const std::string& device, const std::string&) {
         return wipe(device, WipeMethod::britishHMGIS5, DiskWiper::Scope::Whole);
       },
       "differs from the data written"},
      // The volume's files lie in its first MiBs: the kept one is free space.
      {"the free-space wipe's verify", 64 * kMiB, 48 * kMiB,
       [](const std::string& image) {
         vctest::makeFatVolume(image, 0, 64 * kMiB / 512, 32, 1, vctest::sampleFiles(74, {300000, 5000}));
         vctest::writeAt(image, 48 * kMiB, vctest::patternBytes(kMiB, 75));
       },
       [](const std::string& device, const std::string&) {
         return wipe(device, WipeMethod::onePassRandom, DiskWiper::Scope::FreeSpace);
       },
       "differs from the data written"},
      // The kept MiB holds the backup GPT header and entry array.
      {"the disk copy's check of the target's GPT", 24 * kMiB, 23 * kMiB,
       [](const std::string& image) { vctest::writeAt(image, 0, vctest::patternBytes(24 * kMiB, 76)); },
       [](const std::string& device, const std::string& image) { return copyDisk(gptSource(image), device); },
       "no backup GPT header", sgdiskFindsNoProblem},
      // Onto a disk of the source's size the copy writes no table of its own:
      // the source's backup half, copied with the rest, must be on the disk.
      {"the sector copy's check of a target of the source's size", 16 * kMiB, 15 * kMiB,
       [](const std::string& image) { vctest::writeAt(image, 0, vctest::patternBytes(16 * kMiB, 77)); },
       [](const std::string& device, const std::string& image) { return copyDisk(gptSource(image), device); },
       "no backup GPT header", sgdiskFindsNoProblem},
  };
  return all;
}

std::string rowName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (char c : std::string(checks()[info.param].name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

class ReadBackFromTheDisk : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and FUSE need root";
  }
  const Check& check() const { return checks()[GetParam()]; }

  // The check run on a disk that keeps (`lies`) or takes the mapped MiB.
  Outcome runOn(bool lies, std::string* imageAfter) const {
    vctest::TempDir work;
    const std::string image = work / "disk.img";
    vctest::makeSparse(image, check().bytes);
    check().prepare(image);
    vctest::LyingDisk disk(image, check().kept, lies ? kMiB : 0);
    if (!disk.ok()) return {};
    const vctest::MappedPages mapped(disk.path(), check().kept, kMiB);
    EXPECT_TRUE(mapped.ok()) << "the pages of " << disk.path() << " cannot be mapped";
    Outcome out = check().run(disk.path(), image);
    *imageAfter = vctest::readAt(image, check().kept, kMiB);
    if (!lies && out.done && check().oracle) {
      const std::string problem = check().oracle(image);
      EXPECT_EQ(problem, "") << "the honest disk does not hold what the check passed";
    }
    return out;
  }
};

TEST_P(ReadBackFromTheDisk, FailsOnADiskThatKeptOtherBytesAndPassesOnAnHonestOne) {
  const std::string before = [&] {
    vctest::TempDir work;
    const std::string image = work / "disk.img";
    vctest::makeSparse(image, check().bytes);
    check().prepare(image);
    return vctest::readAt(image, check().kept, kMiB);
  }();
  std::string kept;
  const Outcome lied = runOn(true, &kept);
  if (kept.empty()) GTEST_SKIP() << "no FUSE or loop device here";
  ASSERT_TRUE(kept == before) << "the disk took the bytes it should have kept";
  EXPECT_FALSE(lied.done) << "said done with bytes on the disk other than those written";
  EXPECT_NE(lied.words.find(check().refusal), std::string::npos) << lied.words;

  std::string taken;
  const Outcome honest = runOn(false, &taken);
  EXPECT_TRUE(honest.done) << honest.words;
  EXPECT_TRUE(taken != before) << "the honest disk took nothing";
}

INSTANTIATE_TEST_SUITE_P(Checks, ReadBackFromTheDisk, ::testing::Range<size_t>(0, checks().size()), rowName);

// A read of the target's backup GPT that the disk fails is told in the
// system's words, never taken for a backup half that does not match.
TEST(ReadBackFromAFailingDisk, TheCopysCheckOfTheTargetsGptSaysWhyTheDiskCouldNotBeRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices and FUSE need root";
  vctest::TempDir work;
  const std::string image = work / "disk.img";
  vctest::makeSparse(image, 16 * kMiB);
  vctest::LyingDisk disk(image, 15 * kMiB, kMiB, vctest::LyingDisk::Fault::Unreadable);
  if (!disk.ok()) GTEST_SKIP() << "no FUSE or loop device here";
  const Outcome out = copyDisk(gptSource(image), disk.path());
  EXPECT_FALSE(out.done) << "said done with a backup GPT the disk cannot read";
  const std::string words = std::string("could not be read (the disk could not be read: ") + std::strerror(EIO) + ")";
  EXPECT_NE(out.words.find(words), std::string::npos) << out.words;
}

}  // namespace
