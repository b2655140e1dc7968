// The two setup guides and the About window: their links, their language
// changes and the sizes they take from their texts.
#include <gtest/gtest.h>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/Workspace.h"
#include "Tools/TextHelper.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/UnderlinedButton.h"
#include "ViewController/About/AboutViewController.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/SettingGuide/SettingGuide1ViewController.h"
#include "ViewController/SettingGuide/SettingGuide2ViewController.h"
#include "ViewController/Support/DialogTestSupport.h"

namespace {

// Swaps the shared workspace for a recorder, so a click on a link only notes the address. The
// destructor's body resets the shared pointer before the recorder itself is destroyed, also when
// an ASSERT leaves the test early. It is declared first in the tests so that it outlives their
// windows.
struct RecordedWorkspace {
  vc::RecordingWorkspace workspace;
  RecordedWorkspace() { vc::Workspace::setShared(&workspace); }
  ~RecordedWorkspace() { vc::Workspace::setShared(nullptr); }
};

}  // namespace

TEST(SetupGuide1, TheLinkOpensTheGuidanceOnceAndReportsIt) {
  RecordedWorkspace recorded;
  vctest::ReportCapture reports;
  std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(DialogScenes::kSettingGuide1));
  auto* guide = window->contentAs<SettingGuide1ViewController>();
  window->showAtCenter();
  EXPECT_EQ(guide->underlinedButton()->customTitle(), AppConstants::guidanceURL);
  vc::kit::Simulate::click(guide->underlinedButton());
  EXPECT_EQ(recorded.workspace.opened, (std::vector<std::string>{AppConstants::guidanceURL}));
  const UsageReport report = reports.only();
  EXPECT_EQ(report.activity, "Click_LearnMore");
  // The whole attribute is searched as text, so the check holds whichever key the address is
  // stored under.
  EXPECT_NE(vctest::ReportCapture::attribute(report).dump().find(AppConstants::guidanceURL), std::string::npos)
      << report.attribute;
}

TEST(SetupGuide1, ALanguageChangeRetextsTheStepsButNotTheLink) {
  // Declared before the window so that it is destroyed after it, when no guide is left to react.
  dialogtest::EnglishAfterwards english;
  std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(DialogScenes::kSettingGuide1));
  auto* guide = window->contentAs<SettingGuide1ViewController>();
  // The tool tip is compared because the visible text of such a field may be cut to its width,
  // while the tool tip keeps the whole text.
  EXPECT_EQ(guide->touchIDLabel()->toolTip(), "Hold on Power button");
  EXPECT_EQ(guide->powerLabel()->toolTip(), "Hold on Power button");
  // The window is never shown in this test, so the new texts must reach a guide that is loaded but
  // not on screen.
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(guide->titleLabel()->text(), QStringLiteral("Verwaltung von Kernel-Erweiterungen durch den Benutzer erlauben"));
  EXPECT_TRUE(guide->step1Label()->text().contains(QStringLiteral("Schritt 1: ")));
  EXPECT_EQ(guide->macbookLabel()->text(), "MacBook");
  EXPECT_EQ(guide->underlinedButton()->customTitle(), AppConstants::guidanceURL);
}

TEST(SetupGuide2, TheButtonIsAtLeast120AndFollowsItsTitle) {
  // The width is the title's plus 24, and never below 120: 40 gives 64 and is raised to 120, 96
  // gives exactly 120, 97 gives 121 and 200 gives 224.
  EXPECT_EQ(SettingGuide2ViewController::buttonWidth(40), 120);
  EXPECT_EQ(SettingGuide2ViewController::buttonWidth(96), 120);
  EXPECT_EQ(SettingGuide2ViewController::buttonWidth(97), 121);
  EXPECT_EQ(SettingGuide2ViewController::buttonWidth(200), 224);
  dialogtest::EnglishAfterwards english;
  std::unique_ptr<DialogWindowController> window(DialogScenes::instantiate(DialogScenes::kSettingGuide2));
  auto* guide = window->contentAs<SettingGuide2ViewController>();
  // Taken while the guide is still in English, as the base for the comparison after the switch.
  // Read later, it would be compared with itself.
  const int height = guide->subTitleTextViewHeight();
  dialogtest::switchLanguage(QStringLiteral("de"));
  const QString title = QStringLiteral("Zu den Einstellungen");
  EXPECT_EQ(guide->goSettingButton()->customTitle(), title);
  // The expected width is measured with the same helper and font instead of being written as a
  // number, so the check follows the fonts of the machine it runs on.
  EXPECT_EQ(guide->goSettingButton()->width(),
            SettingGuide2ViewController::buttonWidth(TextHelper::widthOfString(title, sfProMediumFont(13))));
  EXPECT_GT(guide->subTitleTextViewHeight(), height);  // the German instruction takes more lines
  EXPECT_EQ(guide->subTitleTextView()->toolTip(), guide->subTitleTextView()->string());
}

TEST(AboutWindow, ShowsTheHomePageOfTheMomentAndOpensIt) {
  RecordedWorkspace recorded;
  std::string address;
  std::vector<std::string> asked;
  // The lambda reads address by reference at each call, so assigning to it later changes the next
  // answer without building a new controller. Both captured locals are declared before the window
  // and outlive it.
  AboutViewController* about = new AboutViewController([&](const std::string& language) {
    asked.push_back(language);
    return address;
  });
  DialogWindowController window(DialogWindowController::Kind::closable, DialogWindowController::Level::normal, about,
                                true);
  window.showAtCenter();
  EXPECT_TRUE(about->underlinedButton()->customTitle().isEmpty());
  // With no address the button has an empty title, and a click on it must open nothing at all, not
  // an empty address.
  vc::kit::Simulate::click(about->underlinedButton());
  EXPECT_TRUE(recorded.workspace.opened.empty());
  EXPECT_TRUE(about->copyrightLabel()->text().endsWith(QString::number(AppConstants::currentYear())));

  address = "https://www.tarnwick.example/volcraft/";
  // The address alone has changed so far. The window must be closed and shown again before the
  // title can follow, because the address is read on showing.
  window.close();
  window.showAtCenter();  // every showing reads the address again
  EXPECT_EQ(about->underlinedButton()->customTitle(), QString::fromStdString(address));
  vc::kit::Simulate::click(about->underlinedButton());
  EXPECT_EQ(recorded.workspace.opened, (std::vector<std::string>{address}));
  // Only the last question is checked, so the number of times the address is asked for stays open.
  EXPECT_EQ(asked.back(), "en");
}
