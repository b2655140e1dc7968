// bench_fat2exfat IMAGE on a whole image whose sector 0 still starts with a
// former FAT32 volume's boot sector while a partition table stands beside it
// and an NTFS partition holds files: the bench gets the engine's refusal,
// says why, and the image stays byte for byte as it was (sha256), its NTFS
// files readable by ntfscat.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "support/StaleBootSectorDisk.h"
#include "support/TempDir.h"

namespace {

vc::ProcessResult run(const std::vector<std::string>& argv) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  spec.timeout = std::chrono::minutes(3);
  return vc::ProcessRunner::shared().run(spec);
}

std::string sha256(const std::string& path) { return run({"sha256sum", path}).out.substr(0, 64); }

TEST(BenchFat2ExFat, AWholeImageWithATableBesideAnOldBootSectorIsRefusedUntouched) {
  using Table = vctest::StaleBootSectorDisk::Table;
  for (Table table : {Table::Mbr, Table::MbrVendorType}) {
    SCOPED_TRACE(vctest::staleDiskTableName(table));
    vctest::TempDir dir;
    const std::string image = dir / "disk.img";
    const auto disk = vctest::makeStaleBootSectorDisk(image, 300ull << 20, table);
    const std::string before = sha256(image);
    const auto refused = run({std::string(VC_BIN_DIR) + "/bench_fat2exfat", image});
    EXPECT_EQ(refused.exitStatus, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("partition table"), std::string::npos) << refused.err;
    EXPECT_EQ(sha256(image), before);
    vctest::expectStaleDiskFilesIntact(image, disk, table);
  }
}

}  // namespace
