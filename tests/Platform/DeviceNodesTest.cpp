/*
 * Each test resolves disk names against a temporary root that holds a 4096-byte image and a
 * machine.json describing it. SetUp points MACSIM_ROOT at that folder before the test body creates
 * a resolver, and TearDown clears the variable because it belongs to the whole process. Tests that
 * need another machine rewrite machine.json first and then build their resolver. A name that can't
 * be resolved is expected to give an empty result, not an exception.
 */
#include "Platform/DeviceNodes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

// A machine written by hand: the resolver reads machine.json only.
class DeviceNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("MACSIM_ROOT", dir.path().c_str(), 1);
    vctest::writeFile(dir / "disk.img", std::string(4096, 'x'));
    // disk4s2 covers bytes 1024 to 3071 of the image, and disk5 is a container stored in it. disk7
    // names a device instead of an image.
    nlohmann::json machine = {
        {"disks",
         {{{"id", "disk4"},
           {"image", "disk.img"},
           {"size", 4096},
           {"blockSize", 512},
           {"writable", false},
           {"partitions", {{{"index", 2}, {"offset", 1024}, {"size", 2048}}}}},
          {{"id", "disk7"}, {"device", "/dev/sdz"}, {"size", 1 << 20}}}},
        {"containers", {{{"id", "disk5"}, {"store", "disk4s2"}}}}};
    // A stamp that matches the image keeps the resolver from having it probed again.
    struct stat st {};
    // Taken after the image is written, since the stamp copies its final size and times.
    ASSERT_EQ(::stat((dir / "disk.img").c_str(), &st), 0);
    // Times are whole nanoseconds: 2 s and 5 ns become 2000000005. The cast keeps the product in
    // 64 bits.
    machine["disks"][0]["stamp"] = {{"size", st.st_size},
                                    {"mtimeNs", int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec},
                                    {"ctimeNs", int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec}};
    vctest::writeFile(dir / "machine.json", machine.dump());
  }
  void TearDown() override { ::unsetenv("MACSIM_ROOT"); }
  vctest::TempDir dir;
};

TEST_F(DeviceNodesTest, ResolvesDisksPartitionsAndContainers) {
  vc::DeviceNodes nodes;
  auto whole = nodes.resolve("/dev/disk4");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->backingPath, dir / "disk.img");
  EXPECT_EQ(whole->offset, 0u);
  EXPECT_EQ(whole->length, 4096u);
  EXPECT_FALSE(whole->writable);
  // The raw name leads to the same partition, and the identifier comes back without the /dev/r
  // prefix.
  auto part = nodes.resolve("/dev/rdisk4s2");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->identifier, "disk4s2");
  EXPECT_EQ(part->wholeDisk, "disk4");
  EXPECT_EQ(part->offset, 1024u);
  EXPECT_EQ(part->length, 2048u);
  auto container = nodes.resolve("disk5");
  ASSERT_TRUE(container);
  // The container has no offset of its own; 1024 comes from its store, disk4s2.
  EXPECT_EQ(container->offset, 1024u);
  auto device = nodes.resolve("disk7");
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->isBlockDevice);
  EXPECT_EQ(device->backingPath, "/dev/sdz");
}

TEST_F(DeviceNodesTest, RefusesEverythingElse) {
  vc::DeviceNodes nodes;
  for (const char* bad : {"/dev/disk4s3", "/dev/disk5s1", "/dev/disk9", "/dev/sda1", "/etc/passwd", "disk4s", "disk",
                          "/dev/disk4s2/../../etc", "disk04x", "/dev/rdisk", "DISK4", ""}) {
    EXPECT_FALSE(nodes.resolve(bad)) << bad;
  }
  ::setenv("MACSIM_ROOT", (dir / "nothing").c_str(), 1);
  // The same resolver is asked after the root changed, so the variable must be read when
  // resolving, not kept from construction.
  EXPECT_FALSE(nodes.resolve("/dev/disk4"));
}

// A table may describe partitions past the end of its image; the window
// stops at the disk's end, so writes never grow the image.
TEST_F(DeviceNodesTest, PartitionWindowsEndWithTheirDisk) {
  nlohmann::json machine = nlohmann::json::parse(vctest::readFile(dir / "machine.json"));
  // Partition 6 would end at 7168, so it is cut to 4096 - 3072 = 1024 bytes. Partition 7 starts at
  // the disk's end and has nothing left. For partition 8, offset plus size wraps round to 512,
  // which a plain end check would take as inside the disk.
  machine["disks"][0]["partitions"] = {{{"index", 6}, {"offset", 3072}, {"size", 4096}},
                                       {{"index", 7}, {"offset", 4096}, {"size", 512}},
                                       {{"index", 8}, {"offset", UINT64_MAX - 511}, {"size", 1024}}};
  vctest::writeFile(dir / "machine.json", machine.dump());
  vc::DeviceNodes nodes;
  auto tail = nodes.resolve("/dev/disk4s6");
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->offset, 3072u);
  EXPECT_EQ(tail->length, 1024u);
  EXPECT_FALSE(nodes.resolve("/dev/disk4s7"));
  EXPECT_FALSE(nodes.resolve("/dev/disk4s8"));
}

TEST_F(DeviceNodesTest, AMalformedMachineResolvesNothing) {
  // Valid JSON with wrong types: a number for the image and a string for the partitions. The
  // second text fails earlier, in parsing.
  vctest::writeFile(dir / "machine.json", R"({"disks": [{"id": "disk4", "image": 12, "partitions": "x"}]})");
  EXPECT_FALSE(vc::DeviceNodes().resolve("/dev/disk4s1"));
  vctest::writeFile(dir / "machine.json", "{not json");
  EXPECT_FALSE(vc::DeviceNodes().resolve("/dev/disk4"));
}

}  // namespace
