// Quitting: while work runs only through the confirm-exit window and the
// exit road; otherwise through the NTFS write service's stop.
#include <QAbstractButton>
#include <QMessageBox>

#include "App/AppConstants.h"
#include "App/ExitRoad.h"
#include "AppShellFixture.h"
#include "Kit/ManualScheduler.h"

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
  EXPECT_EQ(nfs->stops, 1);
  EXPECT_EQ(quits, 1);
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

TEST_F(AppQuit, WithoutWorkTheServiceIsStoppedAndTheProcessEnds) {
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(-1));  // counts as none
  quitFromTheMenu();
  EXPECT_EQ(nfs->stops, 1);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(confirmWindow);
}

TEST_F(AppQuit, ABusyServedDiskKeepsTheApplicationRunningWithAWarning) {
  nfs->stopAnswer = 1;
  QWidget* main = delegate->mainWindowController();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  quitFromTheMenu();
  EXPECT_EQ(quits, 0);
  QMessageBox* box = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (box = main->findChild<QMessageBox*>()) != nullptr; }, 3000));
  EXPECT_EQ(box->informativeText(), "Disk is in use");
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  box->buttons().first()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.get(DefaultsKeys::isAlertShowing); }, 3000));
}

}  // namespace
