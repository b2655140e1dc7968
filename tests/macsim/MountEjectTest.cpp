// mount, unmount, mountDisk, unmountDisk and eject on the demo machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "Helpers.h"

using macsimtest::plistOf;
using vctest::MacsimMachine;

namespace {

// Mounts, unmounts and ejects through diskutil on a simulated machine, then asks diskutil again
// what is mounted and where. Several tests also look for the folder under the machine's Volumes,
// since the reported state and the folder have to change together. The fixture gives each test a
// machine of its own, so a disk ejected in one test is present in the next.
class MountEject : public ::testing::Test {
 protected:
  MacsimMachine m;
  std::string mountPoint(const std::string& id) {
    // The result is dereferenced unchecked, so ask only about identifiers whose info has a
    // MountPoint key. An unmounted volume has to report it as an empty string rather than leave it
    // out.
    return *plistOf(m.run("diskutil", {"info", "-plist", id})).string("MountPoint");
  }
};

TEST_F(MountEject, UnmountAndMountAVolume) {
  auto r = m.run("diskutil", {"unmount", "disk2s2"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "Volume WINDATA on disk2s2 unmounted\n");
  EXPECT_EQ(mountPoint("disk2s2"), "");
  EXPECT_FALSE(std::filesystem::exists(m.path("Volumes/WINDATA")));
  auto again = m.run("diskutil", {"umount", "/dev/disk2s2"});
  EXPECT_NE(again.exitStatus, 0);
  EXPECT_NE(again.out.find("was already unmounted"), std::string::npos);
  ASSERT_TRUE(m.run("diskutil", {"mount", "disk2s2"}).ok());
  EXPECT_EQ(mountPoint("disk2s2"), m.path("Volumes/WINDATA"));
  EXPECT_TRUE(std::filesystem::is_directory(m.path("Volumes/WINDATA")));
}

TEST_F(MountEject, UnmountByMountPointAndForce) {
  // The argument is the path as a Mac program knows it, while info reports the folder on this
  // host, under m.path("Volumes"). The tool has to match the two.
  ASSERT_TRUE(m.run("diskutil", {"unmount", "force", "/Volumes/Photos 2024"}).ok());
  EXPECT_EQ(mountPoint("disk2s3"), "");
}

TEST_F(MountEject, RunningSystemStaysMounted) {
  EXPECT_NE(m.run("diskutil", {"unmount", "/"}).exitStatus, 0);
  EXPECT_NE(m.run("diskutil", {"unmountDisk", "force", "disk0"}).exitStatus, 0);
  EXPECT_NE(m.run("diskutil", {"eject", "disk0"}).exitStatus, 0);
  EXPECT_EQ(mountPoint("disk1s1"), "/");
}

TEST_F(MountEject, UnmountDiskAndMountDisk) {
  auto r = m.run("diskutil", {"unmountDisk", "force", "disk2"});
  ASSERT_TRUE(r.ok()) << r.out;
  for (const char* id : {"disk2s2", "disk2s3", "disk2s4"}) EXPECT_EQ(mountPoint(id), "") << id;
  ASSERT_TRUE(m.run("diskutil", {"mountDisk", "/dev/disk2"}).ok());
  for (const char* id : {"disk2s2", "disk2s3", "disk2s4"}) EXPECT_NE(mountPoint(id), "") << id;
  EXPECT_EQ(mountPoint("disk2s1"), "");  // the EFI system partition is not mounted with its disk
  ASSERT_TRUE(m.run("diskutil", {"unmount", "disk2s4"}).ok());
  ASSERT_TRUE(m.run("diskutil", {"mountDisk", "/dev/disk2s4"}).ok());  // a partition's device path
  EXPECT_EQ(mountPoint("disk2s4"), m.path("Volumes/Windows Data"));
}

TEST_F(MountEject, EjectTakesTheDiskAway) {
  // Names the partition, yet the whole of disk3 goes.
  auto r = m.run("diskutil", {"eject", "disk3s1"});
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "Disk disk3 ejected\n");
  vc::PlistValue info = plistOf(m.run("diskutil", {"info", "-plist", "disk3"}));
  EXPECT_TRUE(info.boolean("Error"));
  EXPECT_FALSE(std::filesystem::exists(m.path("Volumes/STICK")));
  // Attached again it comes back with the lowest free number.
  EXPECT_EQ(m.attach(m.path("images/stick.img")), "disk3");
  EXPECT_EQ(mountPoint("disk3s1"), m.path("Volumes/STICK"));
}

TEST_F(MountEject, SameNamesGetNumberedMountPoints) {
  // disk2s2 already holds Volumes/WINDATA, so the renamed stick moves from Volumes/STICK to the
  // numbered folder.
  ASSERT_TRUE(m.run("diskutil", {"rename", "disk3s1", "WINDATA"}).ok());
  EXPECT_EQ(mountPoint("disk3s1"), m.path("Volumes/WINDATA 1"));
}

}  // namespace
