/*
 * Checks typed settings that sit on top of a store of JSON values. A key carries the text it is
 * stored under and a default, and a read falls back to that default when the stored value is
 * absent or does not fit the key's type. Most tests work on a store without a file behind it,
 * reading or writing the store directly where the typed layer would hide the difference. The last
 * one writes a file, opens it again as a later run would, and separates state that must be reset
 * at startup from settings that must stay.
 */
#include "Shared/Defaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

using namespace DefaultsKeys;

class FreshDefaults : public ::testing::Test {
 protected:
  // Members are built in the order of declaration, so the store has to come before the typed layer
  // that is constructed from it.
  vc::UserDefaults store_{nullptr};
  Defaults defaults_{store_};
};

TEST_F(FreshDefaults, EveryKeyReadsItsDefault) {
  struct BoolCase {
    const DefaultsKey<bool>& key;
    // The stored text is spelled out here because it can differ from the member's name, as in the
    // first case, and changing it would orphan values already saved.
    const char* stored;
    bool value;
  };
  for (const BoolCase& c : {BoolCase{isAppFirstLaunch, "isAppFirstLaunch1", true},
                            BoolCase{startupAtLogin, "startupAtLogin", false},
                            BoolCase{showDockIcon, "showDockIcon", true},
                            BoolCase{showMenuBarIcon, "showMenuBarIcon", true},
                            BoolCase{autoCheckUpdate, "autoCheckUpdate", true},
                            BoolCase{shutDownAfterCloneProcessCompleted, "shutDownAfterCloneProcessCompleted", false},
                            BoolCase{shutDownAfterOSInstallerProcessCompleted, "shutDownAfterOSInstallerProcessCompleted", false},
                            BoolCase{shutDownAfterFat2ExFatProcessCompleted, "shutDownAfterFat2ExFatProcessCompleted", false},
                            BoolCase{shutDownAfterBitLockerProcessCompleted, "shutDownAfterBitLockerProcessCompleted", false},
                            BoolCase{isTasking, "isTasking", false},
                            BoolCase{isAlertShowing, "isAlertShowing", false},
                            BoolCase{isSelectedDisk, "isSelectedDisk", false},
                            BoolCase{isSelectedBottomList, "isSelectedBottomList", false},
                            BoolCase{isEnterMainVC, "isEnterMainVC", false},
                            BoolCase{isInstalledNTFSDriver, "isInstalledNTFSDriver", false},
                            BoolCase{lockBitLockerWhileSystemHibernating, "lockBitLockerWhileSystemHibernating", true},
                            BoolCase{ignoreHibernationFileWhenMountingNTFS, "ignoreHibernationFileWhenMountingNTFS", true}}) {
    EXPECT_STREQ(c.key.key, c.stored);
    EXPECT_EQ(defaults_.get(c.key), c.value) << c.stored;
    // Asks the store directly, bypassing the typed layer, so the default must be known to the
    // store itself and not merely supplied by get().
    EXPECT_EQ(store_.value(c.stored), nlohmann::json(c.value)) << c.stored << " is registered";
  }
  for (const auto* k : {&queueSizeValue1, &queueSizeValue2, &queueSizeValue3, &queueSizeValue4}) {
    EXPECT_EQ(defaults_.get(*k), 8) << k->key;
  }
  for (const auto* k : {&workerThreadsValue1, &workerThreadsValue2, &workerThreadsValue3, &workerThreadsValue4}) {
    EXPECT_EQ(defaults_.get(*k), 1) << k->key;
  }
  EXPECT_EQ(defaults_.get(currentLanguageIndex), 1);
  EXPECT_EQ(defaults_.get(currentLanguageCode), "en");
  EXPECT_EQ(defaults_.get(spaceAnalyzingVCNum), 0);
  EXPECT_EQ(defaults_.get(cloneModuleTaskId), 0u);
  EXPECT_EQ(defaults_.get(taskingName), "");
  EXPECT_EQ(defaults_.get(osName), "");
}

TEST_F(FreshDefaults, TheFirstLaunchFlagLivesUnderItsOwnText) {
  // Writing under the member's name leaves the flag at its default of true, because the key reads
  // "isAppFirstLaunch1".
  store_.set("isAppFirstLaunch", false);
  EXPECT_TRUE(defaults_.get(isAppFirstLaunch));
  defaults_.set(isAppFirstLaunch, false);
  EXPECT_EQ(store_.value("isAppFirstLaunch1"), nlohmann::json(false));
}

TEST_F(FreshDefaults, AValueThatDoesNotFitReadsAsTheDefault) {
  store_.set("queueSizeValue1", "sixteen");
  // 2 to the power of 40 is 1099511627776, while a 32-bit integer ends at 2147483647; the read
  // gives 8 and not a truncated number.
  store_.set("queueSizeValue2", int64_t(1) << 40);  // beyond 32 bits
  // JSON keeps booleans apart from numbers, so true is not taken as 1. Likewise -3 does not wrap
  // into an unsigned key, and 2.5 is not rounded to 2 for an integer key.
  store_.set("workerThreadsValue1", true);
  store_.set("cloneModuleTaskId", -3);
  store_.set("currentLanguageCode", 5);
  store_.set("showDockIcon", "no");
  store_.set("spaceAnalyzingVCNum", 2.5);
  EXPECT_EQ(defaults_.get(queueSizeValue1), 8);
  EXPECT_EQ(defaults_.get(queueSizeValue2), 8);
  EXPECT_EQ(defaults_.get(workerThreadsValue1), 1);
  EXPECT_EQ(defaults_.get(cloneModuleTaskId), 0u);
  EXPECT_EQ(defaults_.get(currentLanguageCode), "en");
  EXPECT_TRUE(defaults_.get(showDockIcon));
  EXPECT_EQ(defaults_.get(spaceAnalyzingVCNum), 0);
}

TEST_F(FreshDefaults, ValuesKeepTheirFullRange) {
  // The largest unsigned 64-bit value fits neither a signed 64-bit integer nor a double exactly,
  // so it would change if it passed through either of them.
  defaults_.set(cloneModuleTaskId, UINT64_MAX);
  EXPECT_EQ(defaults_.get(cloneModuleTaskId), UINT64_MAX);
  defaults_.set(queueSizeValue3, INT32_MIN);
  EXPECT_EQ(defaults_.get(queueSizeValue3), INT32_MIN);
  defaults_.set(spaceAnalyzingVCNum, int64_t(-1));
  EXPECT_EQ(defaults_.get(spaceAnalyzingVCNum), -1);
  defaults_.set(taskingName, QStringLiteral("Disk Clone"));
  EXPECT_EQ(defaults_.get(taskingName), "Disk Clone");
}

TEST(StartupReset, NoStateFlagSurvivesAnEarlierRunAndSettingsStay) {
  vctest::TempDir dir;
  std::string file = dir / "Volcraft.defaults.json";
  {
    // The inner scope destroys the first store before the same file is opened again, so what the
    // second store knows comes from the file.
    vc::UserDefaults earlier(vc::makeFileDefaultsStore(file));
    Defaults d(earlier);
    // The values written here differ from their defaults. That way a reset shows as a return to
    // the default, and a kept setting, such as 32 against the default 8, cannot be mistaken for
    // one.
    d.set(isTasking, true);
    d.set(taskingName, QStringLiteral("OS Clone"));
    d.set(isAlertShowing, true);
    d.set(isSelectedDisk, true);
    d.set(isSelectedBottomList, true);
    d.set(isEnterMainVC, true);
    d.set(osName, QStringLiteral("Sonoma"));
    d.set(cloneModuleTaskId, uint64_t(42));
    d.set(spaceAnalyzingVCNum, int64_t(3));
    d.set(shutDownAfterCloneProcessCompleted, true);
    d.set(shutDownAfterOSInstallerProcessCompleted, true);
    d.set(shutDownAfterFat2ExFatProcessCompleted, true);
    d.set(shutDownAfterBitLockerProcessCompleted, true);
    d.set(showDockIcon, false);
    d.set(queueSizeValue4, 32);
    d.set(currentLanguageCode, QStringLiteral("fr"));
    d.set(isAppFirstLaunch, false);
  }
  vc::UserDefaults next(vc::makeFileDefaultsStore(file));
  Defaults d(next);
  // This call does the resetting: opening the file by itself would bring back the flags saved as
  // true.
  d.resetStartupState();
  for (const auto* k : {&isTasking, &isAlertShowing, &isSelectedDisk, &isSelectedBottomList, &isEnterMainVC,
                        &shutDownAfterCloneProcessCompleted, &shutDownAfterOSInstallerProcessCompleted,
                        &shutDownAfterFat2ExFatProcessCompleted, &shutDownAfterBitLockerProcessCompleted}) {
    EXPECT_FALSE(d.get(*k)) << k->key;
  }
  EXPECT_EQ(d.get(taskingName), "");
  EXPECT_EQ(d.get(osName), "");
  EXPECT_EQ(d.get(cloneModuleTaskId), 0u);
  EXPECT_EQ(d.get(spaceAnalyzingVCNum), 0);
  EXPECT_FALSE(d.get(showDockIcon));
  EXPECT_EQ(d.get(queueSizeValue4), 32);
  EXPECT_EQ(d.get(currentLanguageCode), "fr");
  // The default is true, so reading false proves that the reset left this key alone although it
  // describes a launch.
  EXPECT_FALSE(d.get(isAppFirstLaunch));
}

}  // namespace
