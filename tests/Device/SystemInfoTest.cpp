/*
 * Checks how version text is read from a property list and turned into a full system name. The
 * readers take an optional path: the tests pass lists written to a temporary folder, or pass none
 * and get the simulated machine's values. A marketing prefix ending in a blank is joined to the
 * version, and unreadable values come back as empty text. Short release names take a separate
 * route through OsNameHelper.
 */
#include "Device/SystemInfo.h"

#include <gtest/gtest.h>

#include "Device/DeviceInfo.h"
#include "Device/OsNameHelper.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/Plist.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

// Version parts compare as whole numbers, not as leading text: 10.1.5 is Puma while 10.10.5 is
// Yosemite. Unlisted versions such as 10.16 or 16.0 fall back to the bare "macOS ".
TEST(SystemInfo, MarketingNameBeforeTheVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"10.15.7", "macOS Catalina "}, {"10.1", "OS X Puma "},    {"10.1.5", "OS X Puma "},
      {"10.10.5", "OS X Yosemite "},  {"10.11", "OS X EI Capitan "}, {"11.7.10", "macOS Big Sur "},
      {"14.4", "macOS Sonoma "},      {"15", "macOS Sequoia "},  {"16.0", "macOS "},
      {"10.16", "macOS "},            {"1", "macOS "},           {"", "macOS "}};
  for (const auto& [version, prefix] : cases) EXPECT_EQ(SystemInfo::marketingPrefix(version), prefix) << version;
}

TEST(SystemInfo, ReadsTheSystemVersionList) {
  vctest::TempDir dir;
  std::string file = dir / "SystemVersion.plist";
  vc::PlistDict d{{"ProductVersion", "13.6.1"}, {"ProductBuildVersion", "22G313"}, {"ProductName", "macOS"}};
  ASSERT_TRUE(vc::Plist::writeXmlFile(file, vc::PlistValue(d)));
  QString path = QString::fromStdString(file);
  EXPECT_EQ(SystemInfo::systemVersion(path), "13.6.1");
  EXPECT_EQ(SystemInfo::systemBuildVersion(path), "22G313");
  EXPECT_EQ(SystemInfo::getSystemVersion(path), "macOS Ventura 13.6.1");

  std::string odd = dir / "odd.plist";
  // The version is stored as an integer and the build key is absent; both read as empty text, so
  // 14 is not converted to "14".
  ASSERT_TRUE(vc::Plist::writeXmlFile(odd, vc::PlistValue(vc::PlistDict{{"ProductVersion", int64_t(14)}})));
  EXPECT_EQ(SystemInfo::systemVersion(QString::fromStdString(odd)), "") << "not text";
  EXPECT_EQ(SystemInfo::systemBuildVersion(QString::fromStdString(odd)), "");
  // A missing file gives an empty version, which leaves only the fallback prefix.
  EXPECT_EQ(SystemInfo::getSystemVersion(QString::fromStdString(dir / "missing.plist")), "macOS ");
}

TEST(SystemAndDeviceInfo, AnswerForTheSimulatedMac) {
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
  vc::MainThreadWatch::Allowance asking;  // the readers themselves, called by the test
  const nlohmann::json system = machine.machine()["system"];
  QString version = QString::fromStdString(system["productVersion"].get<std::string>());
  // Without this check, two empty versions would compare equal below and prove nothing.
  EXPECT_FALSE(version.isEmpty());
  EXPECT_EQ(SystemInfo::systemVersion(), version);
  EXPECT_EQ(SystemInfo::systemBuildVersion().toStdString(), system["buildVersion"].get<std::string>());
  EXPECT_EQ(SystemInfo::getSystemVersion(), SystemInfo::marketingPrefix(version) + version);
  EXPECT_EQ(DeviceInfo::getDeviceCode().toStdString(), system["modelIdentifier"].get<std::string>());
}

// Surrounding whitespace and a trailing version number do not matter, but an empty name and no
// name differ: the first gives "macOS Sonoma", the second empty text.
TEST(OsNameHelper, MarketingNameOfAShortName) {
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {"  Ventura\n", "macOS Ventura"}, {"High Sierra", "macOS Sierra"}, {"Big Sur", "macOS Sonoma"},
      {"bigsur", "macOS Big Sur"},      {"", "macOS Sonoma"},            {"Sequoia 15.1", "macOS Sequoia"},
      {std::nullopt, ""}};
  for (const auto& [name, whole] : cases) {
    EXPECT_EQ(OsNameHelper::getWholeSystemNameWithOsName(name), whole) << name.value_or("(none)").toStdString();
  }
}

}  // namespace
