// The health screen's texts and decisions, without widgets.
#include <gtest/gtest.h>

#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"

namespace {

using namespace DiskHealthTexts;

// Checks the health screen's pure text and decision functions by comparing their results with
// literal strings and flags, so no window or disk is needed. Most tests walk a table of cases, and
// a new rule is covered by adding a row. The function below stands in for the translator that
// diskText takes as an argument: it returns each key unchanged, which keeps the expected texts
// independent of the language in use.
QString english(const char* text) { return QString::fromUtf8(text); }

TEST(DiskHealthTexts, TheDiskTextNamesKindSizeAndScheme) {
  UIDiskEntry disk;
  disk.diskName = "USB DISK";
  // Sizes count in powers of 1000: 32,010,928,128 / 1000^3 gives 32.01 GB, while 999 stays below
  // the first step and is shown in bytes.
  disk.diskSize = 32'010'928'128;
  disk.partionMap = "Master Boot Record";
  disk.isExternal = true;
  EXPECT_EQ(diskText(disk, english), "USB DISK (External Disk, 32.01 GB, Master Boot Record)");
  disk.isExternal = false;
  disk.diskSize = 999;
  EXPECT_EQ(diskText(disk, english), "USB DISK (Internal Disk, 999 B, Master Boot Record)");
}

TEST(DiskHealthTexts, ValueTextsShowDashesForWhatWasNotRead) {
  struct Case {
    QString got, want;
  };
  // A percentage needs both arguments above zero, so (0, 80) and (1, 0) both give dashes.
  // Temperature has no such rule: -1 is printed as a reading.
  const Case cases[] = {
      {percentText(1, 95), "95%"},      {percentText(1, 150), "150%"},  // not clamped
      {percentText(1, 0), "--"},        {percentText(3, -1), "--"},
      {percentText(0, 80), "--"},       {temperatureText(35), QString::fromUtf8("35\u2103")},
      {temperatureText(-1), QString::fromUtf8("-1\u2103")},
      {countText(1), "1"},              {countText(0), "--"},
      {countText(-1), "--"},            {rotationText(7200), "7200/rpm"},
      {rotationText(-1), "--"},         {bytesText(999), "999 B"},
      {bytesText(1000), "1 KB"},        {bytesText(2'000'000'000), "2 GB"},
      {bytesText(0), "--"},             {bytesText(-1), "--"},
      {optionalText(std::string("RVT04B6Q")), "RVT04B6Q"},
      {optionalText(std::string()), ""},  // present but empty stays empty
      {optionalText(std::nullopt), "--"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DiskHealthTexts, AccessOutcomeEnablesTheButtonOfTheStepDue) {
  struct Case {
    bool sip, driver, follow, pendding, panel, readable;
    const char* status;
  };
  // The first flag decides before the second: with sip false, the driver flag changes nothing, as
  // rows one and three show.
  const Case cases[] = {{false, false, true, false, true, false, "need_disable_sip"},
                        {true, false, false, true, true, false, "need_enable_extension"},
                        {false, true, true, false, true, false, "need_disable_sip"},
                        {true, true, false, false, false, true, "ready"}};
  for (const Case& c : cases) {
    const AccessOutcome o = accessOutcome(c.sip, c.driver);
    EXPECT_EQ(o.followGuideEnabled, c.follow) << c.sip << c.driver;
    EXPECT_EQ(o.penddingEnabled, c.pendding) << c.sip << c.driver;
    EXPECT_EQ(o.panelShown, c.panel) << c.sip << c.driver;
    EXPECT_EQ(o.readable, c.readable) << c.sip << c.driver;
    EXPECT_STREQ(setupStatus(c.sip, c.driver), c.status);
  }
}

TEST(DiskHealthTexts, AttributeIdsAreTwoDigitUpperCaseHex) {
  // Two digits are a minimum width, not a limit: 10 is padded to 0A, while 256 keeps its third
  // digit.
  const std::pair<int32_t, const char*> cases[] = {{0, "00"},   {5, "05"},   {10, "0A"}, {15, "0F"},
                                                   {16, "10"},  {194, "C2"}, {255, "FF"}, {256, "100"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(DiskHealthTableRowView::intToHex(value), text) << value;
}

}  // namespace
