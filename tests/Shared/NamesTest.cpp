/*
 * Pins the texts behind the names for notifications, user info and animations. Observers are
 * matched by text and not by the constant's own name, so a few spellings that differ from their
 * constants have to stay as they are. Other tests check that the notification texts are distinct
 * and that the animation helpers choose the right one for a clone or a space analysis.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Shared/AnimationNames.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Platform/NotificationCenter.h"

namespace {

TEST(NotificationNames, APostMeetsOnlyObserversOfTheSameText) {
  vc::NotificationCenter center;
  int underText = 0, underMemberName = 0;
  auto a = center.addObserver("fetchAllDisk", [&](const vc::Notification&) { ++underText; });
  auto b = center.addObserver("fetchedAllDisk", [&](const vc::Notification&) { ++underMemberName; });
  // The constant is called fetchedAllDisk but holds "fetchAllDisk", so only the first observer is
  // counted. The counts are read straight after the post, which relies on delivery being finished
  // when post() returns.
  center.post(NotificationName::fetchedAllDisk);
  EXPECT_EQ(underText, 1);
  EXPECT_EQ(underMemberName, 0);
}

TEST(NotificationNames, TextsDifferFromMemberNamesOnlyWhereTheyMust) {
  EXPECT_STREQ(NotificationName::fetchedAllDisk, "fetchAllDisk");
  EXPECT_STREQ(NotificationName::reopenApplication, "QMX KeyWindow Notification");
  EXPECT_STREQ(UserInfoKey::osInstallerIsOnlineKey, "OsInstallerIsOnlineKey");
  EXPECT_STREQ(UserInfoKey::fetchedAllDiskKey, "fetchAllDiskKey");
  EXPECT_STREQ(AnimationName::fat2ExFatAnimation, "Fat2ExFatAnimation");
  // This text and the user info key below differ only in the case of one letter, "bitLocker"
  // against "bitlocker", so one cannot stand in for the other.
  EXPECT_STREQ(NotificationName::bitLockerNFSMoutResult, "bitLockerNFSMoutResult");
  EXPECT_STREQ(UserInfoKey::bitlockerNFSMoutResult, "bitlockerNFSMoutResult");
}

TEST(NotificationNames, FortyThreeDistinctNames) {
  using namespace NotificationName;
  // Strings in a set compare by content, so two constants with the same text would collapse into
  // one entry and give 42. A new notification has to be added to this list and to the count.
  std::set<std::string> names = {
      fetchedAllDisk, diskChanged, sideBarAddMaskView, sideBarRemoveMaskView, selectedDisk, removeSelectedDisk,
      diskCloneJumpVC, diskCloneFailed, diskCloneSuccessed, diskWiperJumpVC, osInstallerJumpVC,
      osInstallerSelectOSSendLocalInstallerPath, osInstallerSelectOSSendOnlineEntry,
      osInstallerSelectUSBSendTaskIdToCloningVC, osInstallerCloningVCSendOsNameToSuccessVC, osInstallerFailed,
      diskFunctionEntranceJumpToAnotherVC, diskFunctionEntranceAddNewVC, fat2ExFatAskDiskFunctionContainerPushVC,
      fat2ExFatSuccessed, fat2ExFatFailed, diskEntranceSendParamToFat2ExFatVC, diskEntranceSendParamToCloneVC,
      cloneDiskVCSendParamToCloningVC, reopenApplication, fetchedAllOnlineOS, bitLockerFunctionContainerPushVC,
      bitLockerWindowJumpVC, bitLockerNFSMoutResult, bitLockerNFSMoutStart, bitLockerNFSMoutFailed,
      bitLockerFindResult, startRefreshDiskLoading, endRefreshDiskLoading, languageChanged, removeSideBarMenu,
      showLoadingError, foundBadDisk, outlineViewLeftMouseClicked, leftMouseClickedMeunButtonInCell,
      closeSelectDiskVC, bitLockerJumpVC, bitLockerVCSendParamVC};
  EXPECT_EQ(names.size(), 43u);
}

TEST(AnimationNames, TheScreensPickTheirPicture) {
  EXPECT_STREQ(AnimationName::forClone(CloneDiskType::os), "cloningOSAnimation");
  EXPECT_STREQ(AnimationName::forClone(CloneDiskType::disk), "cloningDiskAnimation");
  EXPECT_STREQ(AnimationName::forSpaceAnalysis(true), "externalSpaceAnalyzeAnimation");
  EXPECT_STREQ(AnimationName::forSpaceAnalysis(false), "internalSpaceAnalyzeAnimation");
  // When it is not known whether the disk is external, the internal picture is used.
  EXPECT_STREQ(AnimationName::forSpaceAnalysis(std::nullopt), "internalSpaceAnalyzeAnimation");
}

}  // namespace
