// The disk copy's and the disk clone's one-run forms on disks whose layout
// holds more than each partition's first volume: both end with 100 and both
// targets hold the source's table, files and data, byte for byte the same
// (but where the clone goes the macOS way and makes the table anew).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/CopyLayoutDisks.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

// The first two words of the bench's last line: its status and final value.
std::string answer(const std::string& bench, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = std::string(VC_BIN_DIR) + "/" + bench;
  spec.args = args;
  spec.timeout = std::chrono::minutes(3);
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  EXPECT_EQ(r.err, "") << bench;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::istringstream words(out.substr(out.find_last_of('\n') + 1));
  std::string ok, value;
  words >> ok >> value;
  return ok + " " + value;
}

TEST(BenchDiskCopies, TheCopyAndTheCloneKeepEveryBlockASystemReads) {
  using vctest::LayoutDisk;
  for (LayoutDisk::Kind kind : LayoutDisk::kAll) {
    SCOPED_TRACE(vctest::layoutDiskName(kind));
    vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
    const std::string source = machine.makeImage("source.img", 0);
    const LayoutDisk disk = vctest::makeLayoutDisk(source, kind);
    const std::string copy = machine.makeImage("copy.img", disk.bytes);
    const std::string clone = machine.makeImage("clone.img", disk.bytes);

    EXPECT_EQ(answer("bench_copy_disk", {"--copy", source, copy}), "1 100");
    const std::string from = machine.attach(source), to = machine.attach(clone);
    ASSERT_FALSE(from.empty() || to.empty());
    EXPECT_EQ(answer("bench_clone_disk", {"--clone", machine.root(), from, to}), "1 100");

    vctest::expectLayoutDiskCopied(source, copy, disk);
    if (disk.rebuiltByClone()) {  // the clone's macOS way makes the table anew
      vctest::expectLayoutDiskRebuilt(source, clone, disk);
    } else {
      vctest::expectLayoutDiskCopied(source, clone, disk);
      EXPECT_TRUE(vctest::readFile(copy) == vctest::readFile(clone)) << "the two targets differ";
    }
  }
}

// Targets too small for what the source's table names: an extended
// container that runs past the target's end though its logical ends inside
// it, and a disk cloned the macOS way whose last partition does not fit.
// Both benches refuse alike, and the target stays all zeros.
TEST(BenchDiskCopies, TargetsTooSmallAreRefusedAlikeBeforeTheFirstWrite) {
  const std::string outOfBounds = "0 " + std::to_string(static_cast<int32_t>(0xFEFFFFF8));
  const struct {
    const char* name;
    uint64_t sourceBytes, targetBytes;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"an extended container past the target's end", 128ull << 20, 64ull << 20,
       [](const std::string& image) {
         vc::ProcessSpec spec;
         spec.program = "sfdisk";
         spec.args = {"-q", "--no-reread", "--no-tell-kernel", image};
         spec.stdinData = "label: dos\nstart=2048,size=32768,type=7\nstart=36864,type=5\nstart=38912,size=40960,type=c\n";
         ASSERT_TRUE(vc::ProcessRunner::shared().run(spec).ok());
       }},
      {"a GPT from an EFI partition whose last partition does not fit", 352ull << 20, 300ull << 20,
       [](const std::string& image) { vctest::makeLayoutDisk(image, vctest::LayoutDisk::Kind::EfiFirst); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
    const std::string source = machine.makeImage("source.img", c.sourceBytes);
    c.make(source);
    const std::string copy = machine.makeImage("copy.img", c.targetBytes);
    const std::string clone = machine.makeImage("clone.img", c.targetBytes);
    EXPECT_EQ(answer("bench_copy_disk", {"--copy", source, copy}), outOfBounds);
    const std::string from = machine.attach(source), to = machine.attach(clone);
    ASSERT_FALSE(from.empty() || to.empty());
    EXPECT_EQ(answer("bench_clone_disk", {"--clone", machine.root(), from, to}), outOfBounds);
    const std::string zeros(c.targetBytes, '\0');
    EXPECT_TRUE(vctest::readFile(copy) == zeros) << "the copy wrote before its refusal";
    EXPECT_TRUE(vctest::readFile(clone) == zeros) << "the clone wrote before its refusal";
  }
}

}  // namespace
