// The kernel's mount table as MountTable reads it: escaped mount points,
// optional fields, an empty source, and a line that is not the kernel's
// form, which makes the whole table unreadable rather than half read.
#include "Platform/MountTable.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "support/TempDir.h"

namespace {

TEST(MountTable, ReadsEveryFieldTheChecksUse) {
  vctest::TempDir dir;
  const std::string table = dir / "mountinfo";
  vctest::writeFile(table,
                    "32 2 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard\n"
                    "61 32 0:48 / /run/a\\040b rw,nosuid master:3 propagate_from:2 - fuse.bindfs /src rw,user_id=1000,"
                    "group_id=1000,allow_other\n"
                    "62 32 0:49 / /mnt/empty rw - tmpfs  rw,size=4k\n");
  const auto mounts = vc::MountTable::read(table);
  ASSERT_TRUE(mounts);
  ASSERT_EQ(mounts->size(), 3u);
  const vc::MountTable::Mount& fuse = (*mounts)[1];
  EXPECT_EQ(fuse.id, 61u);
  EXPECT_EQ(fuse.device, ::makedev(0, 48));
  EXPECT_EQ(fuse.point, "/run/a b");
  EXPECT_EQ(fuse.type, "fuse.bindfs");
  EXPECT_EQ(fuse.options, "rw,user_id=1000,group_id=1000,allow_other");
  EXPECT_EQ((*mounts)[2].type, "tmpfs");
  EXPECT_EQ((*mounts)[2].options, "rw,size=4k");

  for (const char* broken : {"32 2 254:0 / / rw - ext4 /dev/vda rw\nnot a mount line\n", "32 2 nodevice / / rw - ext4 x rw\n"}) {
    vctest::writeFile(table, broken);
    EXPECT_FALSE(vc::MountTable::read(table)) << broken;
  }
  EXPECT_FALSE(vc::MountTable::read(dir / "missing"));
}

}  // namespace
