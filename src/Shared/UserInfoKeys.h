// UserInfoKeys: the keys of the user-info maps that travel with the
// notifications of NotificationNames.h. Lookups use the text, which differs
// from the member name for `osInstallerIsOnlineKey` ("OsInstallerIsOnlineKey",
// capital O) and `fetchedAllDiskKey` ("fetchAllDiskKey").
#pragma once

namespace UserInfoKey {

// Step jumps: cases of the feature's step enumeration (SharedEnums.h), not integers.
inline constexpr char fromIndex[] = "fromIndex";
inline constexpr char toIndex[] = "toIndex";
inline constexpr char diskFunctionEntranceTypeKey[] = "diskFunctionEntranceTypeKey";
inline constexpr char diskHealthCurrentDiskEntryKey[] = "diskHealthCurrentDiskEntryKey";
inline constexpr char diskEntryKey[] = "diskEntryKey";
inline constexpr char clickSourceKey[] = "clickSourceKey";
inline constexpr char selectDiskVCKey[] = "selectDiskVCKey";
inline constexpr char cloneDiskTypeKey[] = "cloneDiskTypeKey";
inline constexpr char sourceDiskEntryKey[] = "sourceDiskEntryKey";
inline constexpr char targetDiskEntryKey[] = "targetDiskEntryKey";
inline constexpr char sectorBySectorKey[] = "sectorBySectorKey";
inline constexpr char taskIdKey[] = "taskIdKey";
inline constexpr char cloneDiskFailedReasonKey[] = "cloneDiskFailedReasonKey";
// With "diskCloneFailed": what the failure names (the path of the EFI folder
// or file it found), for the code's sentence; absent otherwise.
inline constexpr char cloneDiskFailedDetailKey[] = "cloneDiskFailedDetailKey";
inline constexpr char onlineInstallerEntryKey[] = "onlineInstallerEntryKey";
inline constexpr char localInstallerPathKey[] = "localInstallerPathKey";
inline constexpr char osInstallerTypeKey[] = "osInstallerTypeKey";
inline constexpr char osInstallerOsNameKey[] = "osInstallerOsNameKey";
inline constexpr char curOsEntryKey[] = "curOsEntryKey";
inline constexpr char curPkgPathKey[] = "curPkgPathKey";
inline constexpr char osInstallerIsOnlineKey[] = "OsInstallerIsOnlineKey";
inline constexpr char osInstallerFailedReasonKey[] = "osInstallerFailedReasonKey";
// With "osInstallerFailed": why, in words meant for the user, where the code
// alone does not say (a program root refused to run); absent otherwise.
inline constexpr char osInstallerFailedDetailKey[] = "osInstallerFailedDetailKey";
inline constexpr char volumeEntryKey[] = "volumeEntryKey";
inline constexpr char fat2ExFatFailedReasonKey[] = "fat2ExFatFailedReasonKey";
// With "fat2ExFatFailed": what the converter found when it refused the
// volume, in its own words; absent otherwise.
inline constexpr char fat2ExFatFailedDetailKey[] = "fat2ExFatFailedDetailKey";
// With "fat2ExFatSuccessed": the negative code of a conversion done all the
// same (not mounted again, partition type unchanged); absent otherwise.
inline constexpr char fat2ExFatNoteKey[] = "fat2ExFatNoteKey";
inline constexpr char bitlockerNFSMoutResult[] = "bitlockerNFSMoutResult";
inline constexpr char bitlockerFindResultRecoveryKey[] = "bitlockerFindResultRecoveryKey";
inline constexpr char bitlockerFindResultRecoveryFile[] = "bitlockerFindResultRecoveryFile";
// The serial of the key-file search that sent a "bitLockerFindResult".
inline constexpr char bitlockerFindResultSearch[] = "bitlockerFindResultSearch";
// The wiper's WipeChoice; the failure's code (int64_t) and the pass it reached (int64_t).
inline constexpr char wipeChoiceKey[] = "wipeChoiceKey";
inline constexpr char diskWiperFailedReasonKey[] = "diskWiperFailedReasonKey";
inline constexpr char diskWiperFailedPassKey[] = "diskWiperFailedPassKey";
inline constexpr char diskWiperFailedDetailKey[] = "diskWiperFailedDetailKey";
inline constexpr char rowViewIndexKey[] = "rowViewIndexKey";
inline constexpr char screenPointKey[] = "screenPointKey";
// Declared; no screen writes or reads them.
inline constexpr char fetchedAllDiskKey[] = "fetchAllDiskKey";
inline constexpr char diskChangedKey[] = "diskChangedKey";
inline constexpr char diskRowModelKey[] = "diskRowModelKey";

}  // namespace UserInfoKey
