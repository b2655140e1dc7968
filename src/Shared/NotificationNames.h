// NotificationNames: the names under which the interface's screens tell one
// another things on the default notification centre (vc::NotificationCenter).
// A name's identity is its text, which is what a post and an observer must
// share: `fetchedAllDisk` travels as "fetchAllDisk", never as its member
// name. `reopenApplication` is the one name of the distributed centre; the
// loader posts it and nothing posts it on the default centre.
#pragma once

namespace NotificationName {

inline constexpr char fetchedAllDisk[] = "fetchAllDisk";
inline constexpr char diskChanged[] = "diskChanged";
inline constexpr char sideBarAddMaskView[] = "sideBarAddMaskView";
inline constexpr char sideBarRemoveMaskView[] = "sideBarRemoveMaskView";
inline constexpr char selectedDisk[] = "selectedDisk";
inline constexpr char removeSelectedDisk[] = "removeSelectedDisk";
inline constexpr char diskCloneJumpVC[] = "diskCloneJumpVC";
inline constexpr char diskCloneFailed[] = "diskCloneFailed";
inline constexpr char diskCloneSuccessed[] = "diskCloneSuccessed";
inline constexpr char diskWiperJumpVC[] = "diskWiperJumpVC";
// The wiper's hand-overs, each posted right after its step jump: the target
// (step 0 to 1), the target and the method (1 to 2), the end (2 to 3 or 4).
inline constexpr char diskWiperSendTarget[] = "diskWiperSendTarget";
inline constexpr char diskWiperSendChoice[] = "diskWiperSendChoice";
inline constexpr char diskWiperSuccessed[] = "diskWiperSuccessed";
inline constexpr char diskWiperFailed[] = "diskWiperFailed";
inline constexpr char osInstallerJumpVC[] = "osInstallerJumpVC";
inline constexpr char osInstallerSelectOSSendLocalInstallerPath[] = "osInstallerSelectOSSendLocalInstallerPath";
inline constexpr char osInstallerSelectOSSendOnlineEntry[] = "osInstallerSelectOSSendOnlineEntry";
inline constexpr char osInstallerSelectUSBSendTaskIdToCloningVC[] = "osInstallerSelectUSBSendTaskIdToCloningVC";
inline constexpr char osInstallerCloningVCSendOsNameToSuccessVC[] = "osInstallerCloningVCSendOsNameToSuccessVC";
inline constexpr char osInstallerFailed[] = "osInstallerFailed";
inline constexpr char diskFunctionEntranceJumpToAnotherVC[] = "diskFunctionEntranceJumpToAnotherVC";
inline constexpr char diskFunctionEntranceAddNewVC[] = "diskFunctionEntranceAddNewVC";
inline constexpr char fat2ExFatAskDiskFunctionContainerPushVC[] = "fat2ExFatAskDiskFunctionContainerPushVC";
inline constexpr char fat2ExFatSuccessed[] = "fat2ExFatSuccessed";
inline constexpr char fat2ExFatFailed[] = "fat2ExFatFailed";
inline constexpr char diskEntranceSendParamToFat2ExFatVC[] = "diskEntranceSendParamToFat2ExFatVC";
inline constexpr char diskEntranceSendParamToCloneVC[] = "diskEntranceSendParamToCloneVC";
inline constexpr char cloneDiskVCSendParamToCloningVC[] = "cloneDiskVCSendParamToCloningVC";
inline constexpr char reopenApplication[] = "QMX KeyWindow Notification";  // distributed centre
inline constexpr char fetchedAllOnlineOS[] = "fetchedAllOnlineOS";
inline constexpr char bitLockerFunctionContainerPushVC[] = "bitLockerFunctionContainerPushVC";
inline constexpr char bitLockerWindowJumpVC[] = "bitLockerWindowJumpVC";
inline constexpr char bitLockerNFSMoutResult[] = "bitLockerNFSMoutResult";
inline constexpr char bitLockerNFSMoutStart[] = "bitLockerNFSMoutStart";
inline constexpr char bitLockerNFSMoutFailed[] = "bitLockerNFSMoutFailed";
inline constexpr char bitLockerFindResult[] = "bitLockerFindResult";
inline constexpr char startRefreshDiskLoading[] = "startRefreshDiskLoading";
inline constexpr char endRefreshDiskLoading[] = "endRefreshDiskLoading";
inline constexpr char languageChanged[] = "languageChanged";
inline constexpr char removeSideBarMenu[] = "removeSideBarMenu";
inline constexpr char showLoadingError[] = "showLoadingError";
inline constexpr char foundBadDisk[] = "foundBadDisk";
inline constexpr char outlineViewLeftMouseClicked[] = "outlineViewLeftMouseClicked";
inline constexpr char leftMouseClickedMeunButtonInCell[] = "leftMouseClickedMeunButtonInCell";
inline constexpr char closeSelectDiskVC[] = "closeSelectDiskVC";
// Declared; nothing posts or observes them.
inline constexpr char bitLockerJumpVC[] = "bitLockerJumpVC";
inline constexpr char bitLockerVCSendParamVC[] = "bitLockerVCSendParamVC";

}  // namespace NotificationName
