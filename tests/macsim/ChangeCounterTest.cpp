// The machine's change counter: raised by every call that changes the
// machine, attach and detach included, and by nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "Helpers.h"
#include "Platform/DiskEvents.h"

using vctest::MacsimMachine;

namespace {

TEST(ChangeCounter, RisesWithEveryChangeAndOnlyThen) {
  MacsimMachine m;
  // The copy gives the attach call below an image that no disk of the machine uses yet.
  std::filesystem::copy_file(m.path("images/stick.img"), m.path("images/usb.img"));
  using Run = std::function<vc::ProcessResult()>;
  auto tool = [&](std::string name, std::vector<std::string> args) -> Run {
    // name and args are captured by value since they are gone once this helper returns; the
    // machine outlives all the calls.
    return [&m, name, args] { return m.run(name, args); };
  };
  auto admin = [&](std::vector<std::string> args) -> Run { return [&m, args] { return m.macsim(args); }; };
  // The rows run in order on one machine and build on each other: disk3s1 has to be unmounted
  // before mounting it counts as a change.
  const struct {
    Run call;
    bool changes;
  } calls[] = {
      {tool("diskutil", {"list", "-plist"}), false},
      {tool("diskutil", {"info", "-plist", "disk2s2"}), false},
      {tool("diskutil", {"apfs", "list", "-plist"}), false},
      {tool("df", {"-l"}), false},
      {tool("system_profiler", {"SPStorageDataType", "-xml"}), false},
      {tool("diskutil", {"rename", "disk9s1", "NOPE"}), false},      // refused: nothing changed
      {tool("diskutil", {"mount", "disk2s2"}), false},               // already mounted
      {tool("diskutil", {"rename", "disk2s2", "RENAMED"}), true},
      {tool("diskutil", {"unmount", "disk3s1"}), true},
      {tool("diskutil", {"mount", "disk3s1"}), true},
      {tool("diskutil", {"eraseVolume", "ExFAT", "FRESH", "disk2s3"}), true},
      {admin({"attach", m.path("images/usb.img")}), true},
      {admin({"detach", "disk4"}), true},
      {tool("diskutil", {"list"}), false},
  };
  for (const auto& c : calls) {
    const uint64_t before = vc::DiskEvents::counter(m.root());
    const auto result = c.call();
    const uint64_t after = vc::DiskEvents::counter(m.root());
    // A changing call must also succeed, and may raise the counter by more than one. For the
    // others the exit status is left open, because the refused rename fails by design.
    if (c.changes) {
      EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
      EXPECT_GT(after, before) << result.out;
    } else {
      EXPECT_EQ(after, before) << result.out << result.err;
    }
  }
}

}  // namespace
