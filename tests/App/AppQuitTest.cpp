// Quitting: while work runs only through the confirm-exit window and the
// exit road; otherwise through the NTFS write service's stop.
#include <QAbstractButton>
#include <QTest>

#include "Shared/AppConstants.h"
#include "App/AppScenes.h"
#include "App/ExitRoad.h"
#include "AppShellFixture.h"
#include "Kit/ManualScheduler.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Dialogs/DialogWindowController.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/Update/Update/UpdateViewController.h"

namespace {

using namespace vctest;

class AppQuit : public AppShellFixture {
 protected:
  void SetUp() override {
    watchFetchAllDisk();
    makeDelegate();
    ASSERT_TRUE(waitForFirstList());
  }
  void quitFromTheMenu() { delegate->menu().quitAppMenuItem->trigger(); }
};

TEST_F(AppQuit, WhileATaskRunsOnlyTheConfirmExitWindowAnswers) {
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  ASSERT_TRUE(confirmWindow);
  EXPECT_EQ(confirmWindow, delegate->ensureCloseWindowController());
  EXPECT_TRUE(confirmWindow->isVisible());
  EXPECT_EQ(confirmText, AppConstants::quitAppTips());
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);

  confirmAnswer(ConfirmExitChoice::stay);
  EXPECT_FALSE(confirmWindow->isVisible());
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);
}

TEST_F(AppQuit, YesStopsTheWorkWaitsForItThenStopsTheServiceAndQuits) {
  vc::kit::ScopedManualScheduler time;
  defaults.set(DefaultsKeys::isTasking, true);
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(1));
  quitFromTheMenu();
  ASSERT_TRUE(confirmAnswer);
  confirmAnswer(ConfirmExitChoice::yes);
  EXPECT_FALSE(confirmWindow->isVisible());

  // The work goes on: nothing is stopped or ended yet.
  time.advance(std::chrono::seconds(5));
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);
  defaults.set(DefaultsKeys::isTasking, false);  // the task reported its end
  time.advance(std::chrono::seconds(1));
  EXPECT_EQ(quits, 0);                           // a scan still runs
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(0));
  time.advance(ExitRoad::kPollInterval);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
  EXPECT_EQ(nfs->onMainThread, 0);
}

TEST_F(AppQuit, WorkThatNeverEndsIsNeverCutShort) {
  vc::kit::ScopedManualScheduler time;
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  confirmAnswer(ConfirmExitChoice::yes);
  time.advance(ExitRoad::kDefaultBound + std::chrono::seconds(10));
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);
}

TEST_F(AppQuit, AQuitThatGivesUpSaysWhy) {
  vc::kit::ScopedManualScheduler time;
  QWidget* main = delegate->mainWindowController();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  confirmAnswer(ConfirmExitChoice::yes);
  time.advance(ExitRoad::kDefaultBound + std::chrono::seconds(1));
  EXPECT_EQ(quits, 0);
  ErrorAlertViewController* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = main->findChild<ErrorAlertViewController*>()) != nullptr; }, 3000));
  EXPECT_EQ(sheet->contentTextView()->toPlainText(),
            "The task did not stop in time. Wait until it has ended, then quit again.");
  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.get(DefaultsKeys::isAlertShowing); }, 3000));
}

TEST_F(AppQuit, WithoutWorkTheServiceIsStoppedAndTheProcessEnds) {
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(-1));  // counts as none
  quitFromTheMenu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
  EXPECT_EQ(nfs->onMainThread, 0);  // the stop ran on a worker, the quit came back
  EXPECT_FALSE(confirmWindow);
}

TEST_F(AppQuit, ABusyServedDiskKeepsTheApplicationRunningWithAWarning) {
  nfs->stopAnswer = 1;
  QWidget* main = delegate->mainWindowController();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  quitFromTheMenu();
  EXPECT_EQ(quits, 0);
  ErrorAlertViewController* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = main->findChild<ErrorAlertViewController*>()) != nullptr; }, 3000));
  EXPECT_EQ(sheet->titleTextView()->toPlainText(), "Warning");
  EXPECT_EQ(sheet->contentTextView()->toPlainText(), "Disk is in use");
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.get(DefaultsKeys::isAlertShowing); }, 3000));
}

}  // namespace

// The application's own scenes: the menus' dialogs exist, and the confirm-exit
// window it opens carries the message and reports the pressed button.
TEST_F(AppQuit, TheApplicationsConfirmExitWindowAsksAndAnswers) {
  vc::kit::Storyboard board;
  ShellDialogs real;
  registerAppScenes(board, real, *delegate);
  for (const auto& [name, id] : std::vector<std::pair<QString, QString>>{
           {"About", "AboutWC"}, {"Setting", "SettingWC"}, {"Feedback", "FeedbackWC"}, {"EnsureClose", "EnsureCloseWC"}})
    EXPECT_TRUE(board.contains(name, id)) << name.toStdString();
  ASSERT_TRUE(real.configureConfirmExit);

  for (const auto& [button, expected] : {std::pair{0, ConfirmExitChoice::yes}, std::pair{1, ConfirmExitChoice::stay}}) {
    std::unique_ptr<DialogWindowController> window =
        board.instantiate<DialogWindowController>(QStringLiteral("EnsureClose"), QStringLiteral("EnsureCloseWC"));
    ASSERT_TRUE(window);
    std::vector<ConfirmExitChoice> answers;
    real.configureConfirmExit(window.get(), QStringLiteral("Quit while the clone runs?"),
                              [&answers](ConfirmExitChoice choice) { answers.push_back(choice); });
    auto* content = window->contentAs<EnsureCloseViewController>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->contentText(), QStringLiteral("Quit while the clone runs?"));
    QTest::mouseClick(button == 0 ? static_cast<QAbstractButton*>(content->yesButton())
                                  : static_cast<QAbstractButton*>(content->stayButton()),
                      Qt::LeftButton);
    EXPECT_EQ(answers, std::vector<ConfirmExitChoice>{expected});
  }
}

TEST_F(AppQuit, TheApplicationsNewVersionDialogShowsWhatTheCheckFound) {
  vc::kit::Storyboard board;
  ShellDialogs real;
  registerAppScenes(board, real, *delegate);
  ASSERT_TRUE(real.configureNewVersion && real.calculateHeight);

  double height = -1;
  real.calculateHeight(QStringLiteral("<p>Faster clones.</p><p>Fixes.</p>"), [&height](double h) { height = h; });
  ASSERT_TRUE(QTest::qWaitFor([&height] { return height >= 0; }, 5000));
  EXPECT_GT(height, 0);

  std::unique_ptr<DialogWindowController> window =
      board.instantiate<DialogWindowController>(QStringLiteral("Update"), QStringLiteral("UpdateWC"));
  ASSERT_TRUE(window);
  real.configureNewVersion(window.get(), {QStringLiteral("<p>Faster clones.</p>"), QStringLiteral("2.4.0"),
                                          QStringLiteral("https://downloads.example.org/v.dmg"), QSize(260, 320)});
  auto* content = window->contentAs<UpdateViewController>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->versionDesc(), QStringLiteral("2.4.0"));
  EXPECT_EQ(content->downloadURL(), QStringLiteral("https://downloads.example.org/v.dmg"));
  EXPECT_EQ(content->contentHTML(), QStringLiteral("<p>Faster clones.</p>"));
  EXPECT_EQ(content->preferredContentSize(), QSize(260, 320));
}
