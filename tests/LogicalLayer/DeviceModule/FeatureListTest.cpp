/*
 * Checks which feature numbers a disk or a volume offers, and in what order. Each parameterized
 * test fills a fresh storage record, hands it to the item through Init, has the item build its
 * list with BuiltFuncList, and only then reads the list back. Volumes take their rules from a
 * UiFunc that holds a recording detector, so the test also sees whether the BitLocker engine was
 * consulted and with which path.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "LogicalLayer/DeviceModule/DiskItem.h"
#include "LogicalLayer/DeviceModule/UiFunc.h"
#include "LogicalLayer/DeviceModule/VolumeItem.h"

namespace {

// Answers as told and records every device it was asked about.
class FakeDetector : public BitLockerDetector {
 public:
  explicit FakeDetector(bool answer) : answer_(answer) {}
  bool IsBitLockerVolume(const std::string& devicePath) override {
    std::lock_guard lock(m_);
    // Recorded before answering, so a repeated question shows up as a second entry and fails the
    // comparison in the volume test.
    asked_.push_back(devicePath);
    return answer_;
  }
  std::vector<std::string> Asked() {
    std::lock_guard lock(m_);
    return asked_;
  }

 private:
  const bool answer_;
  std::mutex m_;
  std::vector<std::string> asked_;
};

struct DiskCase {
  std::optional<std::string> partitionMap;
  bool runningSystem;
  // Compared as a whole vector, so order counts: {1, 8, 10, 5} and {8, 1, 10, 5} are different
  // results.
  std::vector<int32_t> features;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// DiskCase. It makes a failing row readable.
void PrintTo(const DiskCase& c, std::ostream* os) {
  *os << c.partitionMap.value_or("(absent)") << (c.runningSystem ? ", running system" : "");
}

class DiskFeatures : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskFeatures, FollowRunningSystemAndMbrMap) {
  auto record = std::make_shared<TwkDiskEntry>();
  record->partionMap = GetParam().partitionMap;
  DiskItem disk;
  disk.Init(record);
  // Set before the list is built, because the flag decides the first entry: 1 for the running
  // system, 2 otherwise.
  disk.SetIsRunningSystem(GetParam().runningSystem);
  disk.BuiltFuncList();
  EXPECT_EQ(disk.GetFuncList(), GetParam().features);
}

// Only the exact text "FDisk_partition_scheme" adds feature 8. The lower-case spelling, an empty
// map and an absent one all give the same list as a GUID disk, {2, 10, 5}.
INSTANTIATE_TEST_SUITE_P(FeatureLists, DiskFeatures,
                         ::testing::Values(DiskCase{"FDisk_partition_scheme", true, {1, 8, 10, 5}},
                                           DiskCase{"FDisk_partition_scheme", false, {2, 8, 10, 5}},
                                           DiskCase{"GUID_partition_scheme", false, {2, 10, 5}},
                                           DiskCase{"GUID_partition_scheme", true, {1, 10, 5}},
                                           DiskCase{"", false, {2, 10, 5}},
                                           DiskCase{"fdisk_partition_scheme", false, {2, 10, 5}},
                                           DiskCase{std::nullopt, false, {2, 10, 5}}));

struct VolumeCase {
  std::optional<std::string> filesystem;
  bool bitLocker;  // what the engine would answer
  std::vector<int32_t> features;
  bool asked;  // the engine was asked
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
  *os << c.filesystem.value_or("(absent)") << (c.bitLocker ? ", BitLocker" : "");
}

class VolumeFeatures : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeFeatures, FollowFileSystemAndBitLockerTest) {
  const VolumeCase& c = GetParam();
  auto detector = std::make_shared<FakeDetector>(c.bitLocker);
  UiFunc rules(detector);
  auto record = std::make_shared<TwkVolumeEntry>();
  record->diskIdentifier = "disk4s2";
  record->filesystemName = c.filesystem;
  VolumeItem volume;
  // An empty parent pointer is enough here; the volume list is built without a disk behind it.
  volume.Init(record, std::shared_ptr<DiskItem>());
  volume.BuiltFuncList(rules);
  EXPECT_EQ(volume.GetFuncList(), c.features);
  // A detector that would say yes counts only if it was asked: the APFS row has bitLocker true but
  // asked false, so HasBitLocker must be false.
  EXPECT_EQ(volume.HasBitLocker(), c.asked && c.bitLocker);
  // The device path is "/dev/" plus the identifier, and the single-element vector also demands
  // exactly one question per build.
  EXPECT_EQ(detector->Asked(), c.asked ? std::vector<std::string>{"/dev/disk4s2"} : std::vector<std::string>{});
}

// BitLocker adds 7, which stands after the 9 of FAT32 but before the 11 of NTFS. The APFS and HFS
// rows, "Journaled Hfs" included, skip the engine altogether, while an absent file system is still
// asked about. Lower-case "ntfs" is asked about too but earns no 11.
INSTANTIATE_TEST_SUITE_P(FeatureLists, VolumeFeatures,
                         ::testing::Values(VolumeCase{"MS-DOS (FAT32)", false, {9}, true},
                                           VolumeCase{"ExFAT", false, {}, true},
                                           VolumeCase{"Windows NT File System (NTFS)", false, {11}, true},
                                           VolumeCase{"NTFS", true, {7, 11}, true},
                                           VolumeCase{"MS-DOS (FAT32)", true, {9, 7}, true},
                                           VolumeCase{std::nullopt, true, {7}, true},
                                           VolumeCase{"APFS", true, {}, false},
                                           VolumeCase{"HFS+", true, {}, false},
                                           VolumeCase{"Journaled Hfs", true, {}, false},
                                           VolumeCase{"ntfs", false, {}, true}));

TEST(FeatureLists, SharedRulesNeverFindBitLockerWithoutAnEngine) {
  EXPECT_FALSE(UiFunc::sharedInstance().HasTurnOff("/dev/disk4s2"));
}

}  // namespace
