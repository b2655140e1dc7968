/*
 * Checks the conversions between enum cases and raw values, and the notification that moves a
 * screen from one step to another. Integer raw values are positions and text ones must match
 * exactly; anything else converts to no value. A step jump carries two cases of one enum type in
 * its user info, and the reader returns both or nothing.
 */
#include "Shared/SharedEnums.h"

#include <gtest/gtest.h>

#include "Shared/NotificationNames.h"
#include "Shared/StepJump.h"

namespace {

TEST(SharedEnums, IntegerRawValuesArePositions) {
  // Positions start at 0, so the first number past the last case is refused, as is a negative one.
  EXPECT_FALSE(fromRawValue<CloneDiskStepType>(4));
  EXPECT_EQ(fromRawValue<OSInstallerStepType>(4), OSInstallerStepType::osInstallerFailedVC);
  EXPECT_EQ(fromRawValue<SideBarRightClickMenuActionType>(6), SideBarRightClickMenuActionType::format);
  EXPECT_FALSE(fromRawValue<SideBarRightClickMenuActionType>(7));
  EXPECT_FALSE(fromRawValue<DiskType>(-1));
  EXPECT_EQ(rawValue(BitLockerStepType::BitLockerFailedVC), 4);
  EXPECT_EQ(rawValue(Fat2ExFatStepType::diskFunctionEntranceVC), 0);
  EXPECT_EQ(rawValue(CloneDiskType::disk), 1);
}

TEST(SharedEnums, TextRawValuesCompareExactly) {
  EXPECT_EQ(fromRawValue<ClickSource>("cloneDiskSouece"), ClickSource::cloneDiskSouece);
  EXPECT_EQ(fromRawValue<ClickSource>("cloneDiskDestination"), ClickSource::cloneDiskDestination);
  // Near misses in spelling, letter case or a trailing space are refused; the accepted text is
  // "cloneDiskSouece", letter for letter.
  for (const char* close : {"cloneDiskSource", "clonediskSouece", "cloneDiskSouece ", ""}) {
    EXPECT_FALSE(fromRawValue<ClickSource>(close)) << close;
  }
  EXPECT_STREQ(rawValue(BitLockerParameterType::bitLockerParameterPassWordType), "bitLockerParameterPassWord");
  EXPECT_FALSE(fromRawValue<BitLockerParameterType>("bitLockerParameterPassWordType"));
  EXPECT_EQ(fromRawValue<DiskFunctionEntranceType>("diskMBR2GPT"), DiskFunctionEntranceType::diskMBR2GPT);
  EXPECT_FALSE(fromRawValue<DiskFunctionEntranceType>("diskMbr2Gpt"));
  // Walks positions 0 to 11 from case to text and back, so two cases sharing a text would fail on
  // the return trip.
  for (int i = 0; i < 12; ++i) {
    auto type = DiskFunctionEntranceType(i);
    EXPECT_EQ(fromRawValue<DiskFunctionEntranceType>(rawValue(type)), type);
  }
  EXPECT_STREQ(rawValue(DiskWiperMethodType::uSDoD522022MECE), "uSDoD522022MECE");
}

TEST(StepJump, TheContainerReadsCasesAndIgnoresAnythingElse) {
  vc::NotificationCenter center;
  // Unreadable posts are recorded as empty entries, which keeps the index here equal to the order
  // of the posts.
  std::vector<std::optional<std::pair<CloneDiskStepType, CloneDiskStepType>>> seen;
  auto token = center.addObserver(NotificationName::diskCloneJumpVC, [&](const vc::Notification& n) {
    seen.push_back(readStepJump<CloneDiskStepType>(n));
  });
  postStepJump(NotificationName::diskCloneJumpVC, CloneDiskStepType::cloneDiskVC, CloneDiskStepType::cloningDiskVC,
               center);
  // The first entry is a proper step, but the integer 2 in the second makes the whole pair
  // unreadable, even though 2 could be a position.
  center.post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, CloneDiskStepType::cloningDiskVC},
                                                   {UserInfoKey::toIndex, 2}});
  center.post(NotificationName::diskCloneJumpVC);
  // The notification name is right, but the values belong to another enum type, and the type
  // decides.
  center.post(NotificationName::diskCloneJumpVC, stepJumpInfo(DiskWiperStepType::diskWiperSelectDiskVC,
                                                              DiskWiperStepType::diskWiperWipingVC));
  ASSERT_EQ(seen.size(), 4u);
  ASSERT_TRUE(seen[0]);
  EXPECT_EQ(seen[0]->first, CloneDiskStepType::cloneDiskVC);
  EXPECT_EQ(seen[0]->second, CloneDiskStepType::cloningDiskVC);
  EXPECT_FALSE(seen[1]) << "an integer is not a step";
  EXPECT_FALSE(seen[2]) << "no user info";
  EXPECT_FALSE(seen[3]) << "another feature's steps";
}

}  // namespace
