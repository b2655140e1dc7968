// DeviceNodes against a real macsim machine: windows follow the partition
// table, also after the bytes were changed behind the disk tool's back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "Helpers.h"
#include "Platform/MachineFolder.h"
#include "support/CopyLayoutDisks.h"

using macsimtest::host;
using vctest::MacsimMachine;

namespace {

TEST(DeviceNodesMachine, WindowsMatchThePartitionTable) {
  MacsimMachine m;
  auto disk = m.window("/dev/disk2");
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->offset, 0u);
  EXPECT_EQ(disk->backingPath, m.path("images/external.img"));
  auto part = m.window("/dev/rdisk2s3");
  ASSERT_TRUE(part);
  auto table = nlohmann::json::parse(host("sfdisk", {"--json", disk->backingPath}).out);
  const auto& third = table["partitiontable"]["partitions"][2];
  EXPECT_EQ(part->offset, third["start"].get<uint64_t>() * 512);
  EXPECT_EQ(part->length, third["size"].get<uint64_t>() * 512);
  EXPECT_EQ(part->identifier, "disk2s3");
  EXPECT_EQ(part->wholeDisk, "disk2");
  // A container's disk is its store; its volumes have no bytes here.
  EXPECT_EQ(m.window("disk1")->offset, m.window("disk0s2")->offset);
  EXPECT_FALSE(m.window("/dev/disk1s1"));
  for (const char* bad : {"/dev/disk9", "/dev/disk2s9", "/dev/sda", "/etc/passwd", "/dev/disk2s", "disk2s0", "../disk2"}) {
    EXPECT_FALSE(m.window(bad)) << bad;
  }
}

TEST(DeviceNodesMachine, ATableWrittenByAnotherProgramIsSeen) {
  MacsimMachine m;
  std::string image = m.path("images/stick.img");
  // Move the stick's partition 1 MiB further, as a partition-table engine might.
  vc::ProcessSpec spec;
  spec.program = "sfdisk";
  spec.args = {"--quiet", "--no-reread", "--no-tell-kernel", image};
  spec.stdinData = "label: dos\nstart=4096, size=65536, type=c\n";
  ASSERT_TRUE(vc::ProcessRunner::shared().run(spec).ok());
  auto w = m.window("/dev/disk3s1");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->offset, 4096u * 512);
  EXPECT_EQ(w->length, 65536u * 512);
}

}  // namespace

namespace {

// Raised rights are asked for only once a host device belongs to the
// machine; the demo's images are the user's own. An image is opened for the
// NFS app only from the machine's images folder.
TEST(DeviceNodesMachine, HostDevicesAndBackingsOpenedForRoot) {
  MacsimMachine m;
  EXPECT_FALSE(vc::DeviceNodes::shared().hostDeviceAttached());
  auto window = m.window("/dev/disk2s3");
  ASSERT_TRUE(window);
  auto folder = vc::MachineFolder::open(m.root(), ::geteuid(), nullptr);
  ASSERT_TRUE(folder);
  int fd = folder->openBacking(*window, true);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  vc::DeviceWindow outside = *window;
  outside.backingPath = m.path("machine.json");
  EXPECT_EQ(folder->openBacking(outside, true), -1);

  nlohmann::json machine = m.machine();
  machine["disks"][2]["device"] = "/dev/sdz";
  m.writeMachine(machine);
  EXPECT_TRUE(vc::DeviceNodes::shared().hostDeviceAttached());
}

}  // namespace

namespace {

// MBR disks with entries that only some readers take (a link or a logical
// in an EBR's third entry, a primary of type 0, a first EBR with an empty
// first entry and a link on): each attaches, and every partition partx
// lists is the machine's, in its slot, at its offset, of its size.
TEST(DeviceNodesMachine, EveryMbrEntryTheKernelListsIsAPartition) {
  using Kind = vctest::LayoutDisk::Kind;
  for (Kind kind : {Kind::LinkInThirdEntry, Kind::DataInThirdEntry, Kind::UntypedPrimary, Kind::EmptyFirstEntry}) {
    SCOPED_TRACE(vctest::layoutDiskName(kind));
    MacsimMachine m(MacsimMachine::Kind::Empty);
    const std::string image = m.makeImage("odd.img", 0);
    vctest::makeLayoutDisk(image, kind);
    const std::string disk = m.attach(image);
    ASSERT_FALSE(disk.empty());
    const std::vector<std::string> listed = vctest::partxList(image);
    ASSERT_GE(listed.size(), 2u);
    for (const std::string& line : listed) {
      std::istringstream words(line);
      std::string number;
      uint64_t start = 0, sectors = 0;
      words >> number >> start >> sectors;
      const auto w = m.window("/dev/" + disk + "s" + number);
      ASSERT_TRUE(w) << line;
      EXPECT_EQ(w->offset, start * 512) << line;
      EXPECT_EQ(w->length, sectors * 512) << line;
    }
  }
}

}  // namespace
