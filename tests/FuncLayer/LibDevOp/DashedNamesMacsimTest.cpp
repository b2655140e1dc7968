// A name beginning with "-" goes from the volume and disk operations to the
// disk tool in the name's own place, and on to the bytes as a name: never
// read as an option on the way.
#include <gtest/gtest.h>

#include "FuncLayer/LibDevOp/TwkDiskOp.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "FuncLayer/MacsimHelpers.h"
#include "Platform/ProcessRunner.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;
using vctest::Argv;
using vctest::callsOf;

// The recorded argument lists show where each name was placed; the labels and the APFS records
// show what was stored under it.
TEST(DashedNamesMacsim, ReachTheDiskToolAndTheBytesAsNames) {
  vctest::MacsimMachine machine;
  TwkVolumeOp volumes{vctest::macsimDirectories(), 0ms};
  TwkDiskOp disks;
  // Reads a label from the backing file, probing just the partition's own window through -O and
  // --size. A device without a window gives a text that no expected label equals, and the newline
  // that ends blkid's value is cut before the comparison.
  auto label = [&](const std::string& id) {
    auto w = machine.window("/dev/" + id);
    if (!w) return std::string("no window");
    vc::ProcessSpec spec;
    spec.program = "blkid";
    spec.args = {"-p", "-O", std::to_string(w->offset), "--size", std::to_string(w->length), "-s", "LABEL", "-o",
                 "value", w->backingPath};
    std::string v = vc::ProcessRunner::shared().run(spec).out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };

  EXPECT_TRUE(volumes.rename("disk2s4", std::string("--new-serial")));
  EXPECT_TRUE(volumes.rename("disk2s3", std::string("-V")));
  EXPECT_TRUE(volumes.erase("disk2s2", "MS-DOS", "-n"));
  EXPECT_TRUE(volumes.addVolume("disk1", "APFS", "-nomount"));
  // The triple is given as name, format, size but reaches the tool as format, name, size, so "-v"
  // lands between "ExFAT" and "R".
  EXPECT_TRUE(disks.partitionDisk("disk3", std::string("MBR"), {{"-v", "ExFAT", "R"}}));
  EXPECT_EQ(callsOf(machine), (std::vector<Argv>{
                                  {"rename", "disk2s4", "--new-serial"},
                                  {"rename", "disk2s3", "-V"},
                                  {"eraseVolume", "MS-DOS", "-n", "disk2s2"},
                                  {"apfs", "addVolume", "disk1", "APFS", "-nomount"},
                                  {"partitionDisk", "disk3", "1", "MBR", "ExFAT", "-v", "R"},
                              }));
  EXPECT_EQ(label("disk2s4"), "--new-serial");
  EXPECT_EQ(label("disk2s3"), "-V");
  EXPECT_EQ(label("disk2s2"), "-N");  // FAT labels are upper case
  EXPECT_EQ(label("disk3s1"), "-v");
  EXPECT_FALSE(vctest::apfsVolumesNamed(machine, "-nomount").empty());
  // A mount point on the new volume shows that "-nomount" was kept as its name; taken as an option
  // it would have left the volume unmounted.
  EXPECT_FALSE(vctest::volumeRecord(machine, vctest::apfsVolumesNamed(machine, "-nomount").front())
                   .value("mountPoint", std::string())
                   .empty());
}

}  // namespace
