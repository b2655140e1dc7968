// DefaultsKeys: every user-defaults key of the interface with its stored
// text, type and default. The stored text is what lands in the settings
// file; it equals the member name except for `isAppFirstLaunch`
// ("isAppFirstLaunch1"). Read and write them through Defaults.
//
// The password and hint of an encrypted format are no keys: they stay in
// memory only (FormatDiskSecret), never in the settings file.
#pragma once

#include <cstdint>

template <class T>
struct DefaultsKey {
  const char* key;
  T defaultValue;
};

using TextKey = DefaultsKey<const char*>;

namespace DefaultsKeys {

inline constexpr DefaultsKey<bool> isAppFirstLaunch{"isAppFirstLaunch1", true};
inline constexpr DefaultsKey<bool> startupAtLogin{"startupAtLogin", false};
inline constexpr DefaultsKey<bool> showDockIcon{"showDockIcon", true};
inline constexpr DefaultsKey<bool> showMenuBarIcon{"showMenuBarIcon", true};
inline constexpr DefaultsKey<bool> autoCheckUpdate{"autoCheckUpdate", true};
inline constexpr DefaultsKey<bool> shutDownAfterCloneProcessCompleted{"shutDownAfterCloneProcessCompleted", false};
inline constexpr DefaultsKey<bool> shutDownAfterOSInstallerProcessCompleted{"shutDownAfterOSInstallerProcessCompleted",
                                                                           false};
inline constexpr DefaultsKey<bool> shutDownAfterFat2ExFatProcessCompleted{"shutDownAfterFat2ExFatProcessCompleted",
                                                                         false};
inline constexpr DefaultsKey<bool> shutDownAfterBitLockerProcessCompleted{"shutDownAfterBitLockerProcessCompleted",
                                                                         false};
inline constexpr DefaultsKey<bool> isTasking{"isTasking", false};
inline constexpr DefaultsKey<bool> isAlertShowing{"isAlertShowing", false};
inline constexpr TextKey taskingName{"taskingName", ""};
inline constexpr DefaultsKey<bool> isSelectedDisk{"isSelectedDisk", false};
inline constexpr DefaultsKey<bool> isSelectedBottomList{"isSelectedBottomList", false};
inline constexpr TextKey osName{"osName", ""};
inline constexpr DefaultsKey<int32_t> queueSizeValue1{"queueSizeValue1", 8};
inline constexpr DefaultsKey<int32_t> queueSizeValue2{"queueSizeValue2", 8};
inline constexpr DefaultsKey<int32_t> queueSizeValue3{"queueSizeValue3", 8};
inline constexpr DefaultsKey<int32_t> queueSizeValue4{"queueSizeValue4", 8};
inline constexpr DefaultsKey<int32_t> workerThreadsValue1{"workerThreadsValue1", 1};
inline constexpr DefaultsKey<int32_t> workerThreadsValue2{"workerThreadsValue2", 1};
inline constexpr DefaultsKey<int32_t> workerThreadsValue3{"workerThreadsValue3", 1};
inline constexpr DefaultsKey<int32_t> workerThreadsValue4{"workerThreadsValue4", 1};
inline constexpr DefaultsKey<int64_t> currentLanguageIndex{"currentLanguageIndex", 1};
inline constexpr TextKey currentLanguageCode{"currentLanguageCode", "en"};
// The account site whose recovery-key page the key finder reads.
inline constexpr TextKey bitLockerAccountSite{"bitLockerAccountSite", "https://account.microsoft.com"};
inline constexpr DefaultsKey<bool> isEnterMainVC{"isEnterMainVC", false};
inline constexpr DefaultsKey<uint64_t> cloneModuleTaskId{"cloneModuleTaskId", 0};
inline constexpr DefaultsKey<int64_t> spaceAnalyzingVCNum{"spaceAnalyzingVCNum", 0};
// Declared with defaults; nothing reads or writes them.
inline constexpr DefaultsKey<bool> isInstalledNTFSDriver{"isInstalledNTFSDriver", false};
inline constexpr DefaultsKey<bool> lockBitLockerWhileSystemHibernating{"lockBitLockerWhileSystemHibernating", true};
inline constexpr DefaultsKey<bool> ignoreHibernationFileWhenMountingNTFS{"ignoreHibernationFileWhenMountingNTFS",
                                                                        true};

}  // namespace DefaultsKeys
