/*
 * Checks how the volume made by an erase is picked out by comparing the machine's containers
 * before and after. A fake directory plays back fixed listings, so every outcome can be set up
 * without a disk tool. The finder first notes the containers, the erase is imagined to happen, and
 * the finder then looks for the new name in the second listing. Where the match is not unique or
 * lies in the wrong place, it answers with no value. The last test uses the same fakes for the
 * order in which TwkVolumeOp lists a disk's volumes.
 */
#include "FuncLayer/LibDevOp/TwkErasedVolumeFinder.h"

#include <gtest/gtest.h>

#include "FuncLayer/FakeVolumeDirectory.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"

namespace {

using vctest::FakeListing;
using vctest::FakeVolumeDirectory;

// One imagined erase: the identifier that was erased, the listings on either side of it and the
// identifier to be found, or none.
struct Scenario {
  const char* what;
  std::string erased;
  FakeListing before, after;
  std::optional<std::string> expected;
};

TEST(TwkErasedVolumeFinderTest, FindsOnlyTheVolumeTheEraseMade) {
  // Container disk5 with two volumes, beside the plain partition disk4s1; each listing names
  // containers first, then partitions.
  const FakeListing apfs{{{"disk5", {{"disk5s1", "Old"}, {"disk5s2", "Other"}}}}, {"disk4s1"}};
  // The search depends on what was erased. For a volume it stays within the same container; for a
  // partition it takes the one container that was not there before; for a whole disk it takes the
  // sole container left, even when that reuses the old number, as disk5 does here.
  const Scenario scenarios[] = {
      {"an APFS volume keeps its identifier", "disk5s1", apfs,
       {{{"disk5", {{"disk5s1", "New"}, {"disk5s2", "Other"}}}}, {"disk4s1"}}, "disk5s1"},
      {"an APFS volume gets a new identifier", "disk5s1", apfs,
       {{{"disk5", {{"disk5s2", "Other"}, {"disk5s3", "New"}}}}, {"disk4s1"}}, "disk5s3"},
      {"a volume of another container carries the name", "disk5s1", apfs,
       {{{"disk5", {{"disk5s1", "Renamed"}, {"disk5s2", "Other"}}}, {"disk6", {{"disk6s1", "New"}}}}, {"disk4s1"}},
       std::nullopt},
      {"a new volume appears beside the erased one under another name", "disk5s1", apfs,
       {{{"disk5", {{"disk5s2", "Other"}, {"disk5s3", "Intruder"}, {"disk5s4", "New"}}}}, {"disk4s1"}}, "disk5s4"},
      {"two volumes carry the name", "disk5s1", apfs,
       {{{"disk5", {{"disk5s2", "New"}, {"disk5s3", "New"}}}}, {"disk4s1"}}, std::nullopt},
      {"the name is nowhere", "disk5s1", apfs, {{{"disk5", {{"disk5s1", "Other"}}}}, {"disk4s1"}}, std::nullopt},
      {"a partition becomes the store of a new container", "disk4s1", apfs,
       {{{"disk5", {{"disk5s1", "Old"}, {"disk5s2", "Other"}}}, {"disk7", {{"disk7s1", "New"}}}}, {}}, "disk7s1"},
      {"a partition erase whose new container has another name", "disk4s1", apfs,
       {{{"disk5", {{"disk5s1", "New"}}}, {"disk7", {{"disk7s1", "Else"}}}}, {}}, std::nullopt},
      {"two containers appear during a partition erase", "disk4s1", apfs,
       {{{"disk5", {}}, {"disk7", {{"disk7s1", "New"}}}, {"disk8", {{"disk8s1", "New"}}}}, {}}, std::nullopt},
      {"the container is gone", "disk5s1", apfs, {{}, {"disk4s1"}}, std::nullopt},
      {"a whole disk erased: its new container takes the number of the old one", "disk4", apfs,
       {{{"disk5", {{"disk5s1", "New"}}}}, {"disk4s1"}}, "disk5s1"},
      {"a whole disk erased into a container with a new number", "disk4", apfs,
       {{{"disk6", {{"disk6s1", "New"}}}}, {"disk4s1"}}, "disk6s1"},
      {"a whole disk erase that left two containers", "disk4", apfs,
       {{{"disk5", {{"disk5s1", "New"}}}, {"disk6", {{"disk6s1", "New"}}}}, {}}, std::nullopt},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    // The first listing answers noteContainersBefore() and the second answers find(), so the two
    // calls must come in this order.
    TwkErasedVolumeFinder finder(FakeVolumeDirectory::sequence({s.before, s.after}), s.erased, "disk4");
    ASSERT_TRUE(finder.noteContainersBefore());
    EXPECT_EQ(finder.find("New"), s.expected);
  }
}

TEST(TwkErasedVolumeFinderTest, WithoutADirectoryNothingIsFound) {
  // A null directory makes the first step report failure, and a later find() still answers with no
  // value instead of reaching through the null pointer.
  TwkErasedVolumeFinder finder([] { return std::unique_ptr<TwkVolumeDirectory>(); }, "disk5s1", "disk4");
  EXPECT_FALSE(finder.noteContainersBefore());
  EXPECT_EQ(finder.find("New"), std::nullopt);
}

// The container's volumes come before the partition although disk4s1 belongs to the lower disk
// number, so the order is by kind and not by identifier.
TEST(TwkVolumeOpTest, VolumesOfAPhysicalDiskListContainersFirst) {
  const FakeListing listing{{{"disk5", {{"disk5s1", "A"}, {"disk5s2", "B"}}}}, {"disk4s1"}};
  TwkVolumeOp op(FakeVolumeDirectory::sequence({listing}));
  std::vector<std::string> ids;
  for (const auto& v : op.getAllVoluemsByPhyDiskIdentifer("disk4")) ids.push_back(v->diskIdentifier.value_or(""));
  EXPECT_EQ(ids, (std::vector<std::string>{"disk5s1", "disk5s2", "disk4s1"}));
  EXPECT_TRUE(TwkVolumeOp([] { return std::unique_ptr<TwkVolumeDirectory>(); }).getAllVoluemsByPhyDiskIdentifer("disk4").empty());
}

}  // namespace
