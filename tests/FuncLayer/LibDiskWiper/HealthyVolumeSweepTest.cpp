// Volumes of the healthy-volume sweep (tests/helpers), from fixed seeds:
// NTFS made by mkntfs and written through ntfs-3g, exFAT made by mkfs.exfat
// and written through exfat-fuse, at cluster sizes from 512 B to 2 MiB
// (NTFS) and 4 MiB (exFAT), with files of every size and name, roots and
// folders of many entries, chopped free space, holes, compressed files,
// named streams, hard links and a hiberfil.sys that is not a hibernation.
// The check tools call each clean and its driver reads every file back as
// written; so the map check must trust it, and the used-cluster copy and the
// free-space wipe must keep every file and stream, by ntfs-3g or exfat-fuse
// and by sleuthkit, with the tools still calling it clean.
// bench_healthy_volume_sweep runs the same over hundreds of seeds.
#include <gtest/gtest.h>

#include "helpers/HealthyVolumeSweep.h"
#include "helpers/SweepTools.h"
#include "support/TempDir.h"

namespace {

class HealthyVolumeSweep : public ::testing::TestWithParam<uint64_t> {};

TEST_P(HealthyVolumeSweep, IsTrustedCopiedAndWipedWithEveryFileTheSame) {
  vctest::TempDir dir;
  const vcsweep::SweepOutcome out = vcsweep::sweepOne(GetParam(), dir.path());
  vcsweep::releaseBelow(dir.path());
  if (!out.cannotRun.empty()) GTEST_SKIP() << out.cannotRun;
  // The tools refusing what they made themselves is no fault of ours, but
  // then this seed no longer tests anything.
  ASSERT_TRUE(out.skippedBy.empty()) << out.report();
  EXPECT_EQ(out.answer.verdict, AllocationTrust::Verdict::Trusted) << out.answer.disagreement;
  EXPECT_TRUE(out.disagreements().empty()) << out.report();
}

// Seeds whose volumes together hold every cluster size of both file
// systems, 4096-byte sectors, and each kind of content the sweep writes.
// Those of shapes the hand tables lack:
//   25, 333   a root folder whose $INDEX_ROOT lies in an extension record;
//   15, 312   a sparse hiberfil.sys (312 on a volume made compressed);
//   218       a compressed hiberfil.sys;
//   55, 518   a hiberfil.sys of zeros or data, compressed by the volume's own flag;
//   41, 178, 220, 457, 489, 512, 198   clusters of more than 128 sectors;
//   128       $MFT's $DATA in extension records.
INSTANTIATE_TEST_SUITE_P(Seeds, HealthyVolumeSweep,
                         ::testing::Values(10, 11, 13, 14, 15, 25, 26, 37, 41, 48, 55, 70, 95, 111, 128, 176, 178,
                                           194, 198, 218, 220, 312, 333, 368, 372, 375, 394, 428, 457, 466, 486, 489,
                                           491, 495, 512, 518, 519),
                         [](const auto& info) {
                           const auto shape = vcsweep::HealthyVolumeShape::Draw(info.param);
                           std::string name = "seed" + std::to_string(info.param) + "_" +
                                              vcsweep::fsName(shape.fs) + "_" + vcsweep::sizeName(shape.cluster);
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
