// Quitting: while work runs only through the confirm-exit window and the
// exit road; otherwise through the NTFS write service's stop.
#include <QAbstractButton>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Shared/AppConstants.h"
#include "App/AppScenes.h"
#include "App/ExitRoad.h"
#include "AppShellFixture.h"
#include "Kit/ManualScheduler.h"
#include "../ViewController/Clone/CloneTestSupport.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "View/AbilityButton.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Dialogs/DialogWindowController.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskSuccessViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneContainerViewController.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "ViewController/Update/Update/UpdateViewController.h"

namespace {

using namespace vctest;

class AppQuit : public AppShellFixture {
 protected:
  void SetUp() override {
    // The observer has to be in place before the launch that posts the notification; added later
    // it could miss the post, and the wait below would run into its 60 seconds.
    watchFetchAllDisk();
    makeDelegate();
    ASSERT_TRUE(waitForFirstList());
  }
  void quitFromTheMenu() { delegate->menu().quitAppMenuItem->trigger(); }
};

TEST_F(AppQuit, WhileATaskRunsOnlyTheConfirmExitWindowAnswers) {
  // Setting the flag is enough to count as running work here; no task is started in the task
  // module.
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  ASSERT_TRUE(confirmWindow);
  EXPECT_EQ(confirmWindow, delegate->ensureCloseWindowController());
  EXPECT_TRUE(confirmWindow->isVisible());
  EXPECT_EQ(confirmText, AppConstants::quitAppTips());
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);

  // Calling the recorded callback stands for the press on the window's button.
  confirmAnswer(ConfirmExitChoice::stay);
  EXPECT_FALSE(confirmWindow->isVisible());
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);
}

TEST_F(AppQuit, YesStopsTheWorkWaitsForItThenStopsTheServiceAndQuits) {
  // Replaces real time for the exit road's polling, so seconds and minutes pass through `advance`
  // alone. It has to be there before the quit that starts the polling.
  vc::kit::ScopedManualScheduler time;
  defaults.set(DefaultsKeys::isTasking, true);
  // Two independent kinds of work are set, a task and one scan, so that the test can end them one
  // after the other and see that the road waits for both.
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(1));
  quitFromTheMenu();
  // Calling an empty std::function throws, so the test stops here if the hook was not reached.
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
  // One more poll finds both settings clear. What follows, the service's stop on a worker and the
  // way back to the main thread, takes real time, hence the event loop wait on the next line.
  time.advance(ExitRoad::kPollInterval);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
  // The fake counts starts and stops on the main thread in this one number, so zero also covers a
  // start made during launch.
  EXPECT_EQ(nfs->onMainThread, 0);
}

TEST_F(AppQuit, WorkThatNeverEndsIsNeverCutShort) {
  vc::kit::ScopedManualScheduler time;
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  confirmAnswer(ConfirmExitChoice::yes);
  // Goes past the time the road is willing to wait. With the flag still set, giving up must mean
  // staying alive: neither the stop nor the quit may follow.
  time.advance(ExitRoad::kDefaultBound + std::chrono::seconds(10));
  EXPECT_EQ(nfs->stops, 0);
  EXPECT_EQ(quits, 0);
}

TEST_F(AppQuit, AQuitThatGivesUpSaysWhy) {
  vc::kit::ScopedManualScheduler time;
  // The error sheet is looked up below as a child of the main window, so that window is made the
  // active one before the quit.
  QWidget* main = delegate->mainWindowController();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  defaults.set(DefaultsKeys::isTasking, true);
  quitFromTheMenu();
  confirmAnswer(ConfirmExitChoice::yes);
  time.advance(ExitRoad::kDefaultBound + std::chrono::seconds(1));
  EXPECT_EQ(quits, 0);
  ErrorAlertViewController* sheet = nullptr;
  // The assignment inside the condition keeps the sheet that ended the wait, so the checks below
  // need no second search.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = main->findChild<ErrorAlertViewController*>()) != nullptr; }, 3000));
  EXPECT_EQ(sheet->contentTextView()->toPlainText(),
            "The task did not stop in time. Wait until it has ended, then quit again.");
  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  // The setting is cleared some time after the click, not necessarily within it, so it is polled
  // while events run.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.get(DefaultsKeys::isAlertShowing); }, 3000));
}

TEST_F(AppQuit, WithoutWorkTheServiceIsStoppedAndTheProcessEnds) {
  // The count is signed. A check for "not zero" would take -1 for running work and open the
  // confirm window; the quit must go the same way as with 0.
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(-1));  // counts as none
  quitFromTheMenu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
  EXPECT_EQ(nfs->onMainThread, 0);  // the stop ran on a worker, the quit came back
  EXPECT_FALSE(confirmWindow);
}

// A disk clone that has reported its end but whose thread still works (it
// attaches the volumes again) until the test lets it go; a stop changes nothing.
class WindingDownClones : public CloneTaskFactory {
 public:
  // Holds a plain reference to its factory, whose mutex and flag it waits on, so the factory has
  // to outlive the task's thread.
  struct Clone : ParameterTask {
    explicit Clone(WindingDownClones& f) : factory(f) {}
    bool AddParameters(int32_t, const TaskParam&, int64_t*) override { return true; }
    bool TaskFunc() override {
      // Progress reaches 100 before the thread blocks, which gives the state under test: the work
      // looks finished while TaskFunc has not returned.
      SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0);
      std::unique_lock lock(factory.m);
      // The predicate covers a release that came before the wait, as well as spurious wake-ups;
      // without it the thread could sleep on for good.
      factory.cv.wait(lock, [this] { return factory.released; });
      return true;
    }
    WindingDownClones& factory;
  };
  std::shared_ptr<ParameterTask> makeSystemClone() override { return nullptr; }
  std::shared_ptr<ParameterTask> makeDiskClone() override { return std::make_shared<Clone>(*this); }
  void release() {
    std::lock_guard lock(m);
    // Set under the mutex so that a clone between its check and its sleep can't miss the wake-up.
    // The flag is not reset, so calling this twice does no harm and later clones run straight
    // through.
    released = true;
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
};

// Nothing asks while no work is flagged, but the process does not end under
// a task's thread that is still winding down: the exit road waits for it.
TEST_F(AppQuit, AQuitWaitsForATaskThatIsStillWindingDown) {
  vc::kit::ScopedManualScheduler time;
  auto clones = std::make_shared<WindingDownClones>();
  // A failed ASSERT returns from the test at once. This destructor still lets the clone go then;
  // otherwise its thread would wait forever. Being declared after `clones`, it runs while that
  // pointer still holds the factory.
  struct Release {
    WindingDownClones& clones;
    ~Release() { clones.release(); }
  } releaseAtEnd{*clones};
  TaskEngines engines;
  engines.clone = clones;
  tasks.SetEngines(engines);
  // Started directly on the task module, without the test setting `isTasking`, so the quit below
  // opens no question and only the wait for the thread can hold it back.
  ASSERT_TRUE(tasks.StartTask(tasks.CreateTask(1)));
  quitFromTheMenu();
  time.advance(std::chrono::seconds(5));
  // Without the wait the service's stop and the quit come within moments.
  EXPECT_FALSE(QTest::qWaitFor([&] { return quits > 0 || nfs->stops > 0; }, 3000));
  EXPECT_FALSE(confirmWindow);
  clones->release();
  // The thread must really have ended before time moves on; the single poll interval below could
  // otherwise find it still running, and no further poll would come.
  ASSERT_TRUE(tasks.WaitForTasksToEnd(std::chrono::seconds(30)));
  time.advance(ExitRoad::kPollInterval);
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
}

TEST_F(AppQuit, ABusyServedDiskKeepsTheApplicationRunningWithAWarning) {
  // A non-zero answer means that the service could not be stopped. With the fake's default of 0
  // the same quit would end the process.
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
  // The setting is on for as long as the sheet is open and goes off again after OK.
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.get(DefaultsKeys::isAlertShowing); }, 3000));
}

// The application with its own confirm-exit window, asked by Ctrl+Q.
class AppQuitAsking : public AppShellFixture {
 protected:
  void SetUp() override {
    // Must be set before makeDelegate, which reads it twice: to leave out the plain
    // "EnsureCloseWC" window, and to pass the recorded call on to the application's own
    // configuration.
    realConfirmExit = true;
    watchFetchAllDisk();
    makeDelegate();
    ASSERT_TRUE(waitForFirstList());
  }
  void pressCtrlQ(QWidget* window) {
    window->activateWindow();
    // Qt delivers a window's shortcuts only while that window is active. A failed ASSERT leaves
    // just this helper, so the calling test goes on and fails at its own wait for the question.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  }
};

// The question is about work that runs: it goes when the work has ended
// before an answer, and only then.
TEST_F(AppQuitAsking, TheQuestionClosesOnceTheLastTaskAndScanHaveEnded) {
  defaults.set(DefaultsKeys::isTasking, true);
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(1));
  pressCtrlQ(delegate->mainWindowController());
  // `confirmWindow` is null until the hook has run, so the pointer is tested before its
  // visibility.
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmWindow && confirmWindow->isVisible(); }, 2000));

  defaults.set(DefaultsKeys::isTasking, false);
  // Gives a wrong early close the chance to happen; checked without running the event loop, a
  // close still queued would go unnoticed.
  QTest::qWait(50);
  EXPECT_TRUE(confirmWindow->isVisible()) << "a scan still runs";
  // The scan's end is counted on its worker.
  std::thread([&] { defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(0)); }).join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !confirmWindow->isVisible(); }, 2000));
  // Closing by itself counts as no answer: the quit is dropped, not carried out late.
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(nfs->stops, 0);
}

// A disk clone through the main window on the demo machine, its engine held
// at its first pause until the test lets it go.
class QuitDuringAClone : public AppQuitAsking {
 protected:
  void SetUp() override {
    // The engines are set before the base SetUp launches the application. The function given here
    // takes the place of the engine's pauses: it ignores the duration and blocks until the
    // release, after which further pauses return at once.
    tasks.SetEngines(quickCloneEngines([this](std::chrono::milliseconds) { holdTheClone(); }));
    AppQuitAsking::SetUp();
  }
  // Runs after a failed test too. The clone's thread uses this fixture's mutex and condition
  // variable, which are destroyed before the base's task module, so it has to be let go first and
  // then waited for.
  void TearDown() override {
    letTheCloneGo();
    tasks.WaitForTasksToEnd(std::chrono::seconds(60));
  }

  void holdTheClone() {
    std::unique_lock lock(mutex);
    // Set before the wait releases the mutex, so whoever reads true knows the engine has arrived
    // at its pause. It stays true after the release.
    held = true;
    cv.wait(lock, [this] { return released; });
  }
  void letTheCloneGo() {
    std::lock_guard lock(mutex);
    released = true;
    cv.notify_all();
  }
  bool cloneIsHeld() {
    std::lock_guard lock(mutex);
    return held;
  }
  UIDiskEntry diskNamed(const std::string& name) {
    vc::MainThreadWatch::Allowance reading;  // the test's own look at the model
    for (const UIDiskEntry& d : delegate->deviceModule()->GetAllDiskInfo())
      if (d.diskName == name) return d;
    // An unknown name marks the test as failed without stopping it; the caller goes on with an
    // empty entry.
    ADD_FAILURE() << "no disk named " << name;
    return {};
  }
  void pick(ClickSource slot, const std::string& name) {
    // Posts the selection that a click in a disk list would make, with the slot telling source
    // from destination.
    center.post(NotificationName::selectedDisk, {{UserInfoKey::clickSourceKey, slot}, {UserInfoKey::diskEntryKey, diskNamed(name)}});
    QApplication::processEvents();
  }

  std::mutex mutex;
  std::condition_variable cv;
  bool held = false, released = false;
};

TEST_F(QuitDuringAClone, TheQuestionClosesWhenTheCloneSucceedsAndTheNextQuitQuits) {
  auto* controller = qobject_cast<MainWindowController*>(delegate->mainWindowController());
  ASSERT_TRUE(controller);
  MainViewController* main = controller->contentViewController();
  // The page is usable only once the launch loading view has gone, so the click on the clone
  // button waits for that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isLaunchLoadingViewAdded(); }, 10000));
  QTest::mouseClick(main->cloneButton(), Qt::LeftButton);
  QApplication::processEvents();
  auto* clone = main->rightContainerView()->findChild<CloneContainerViewController*>();
  ASSERT_TRUE(clone);
  pick(ClickSource::cloneDiskSouece, "USB Flash Disk");
  pick(ClickSource::cloneDiskDestination, "USB3.0 Portable SSD");
  ASSERT_TRUE(clone->cloneDiskVC()->startButton()->isEnabled());
  QTest::mouseClick(clone->cloneDiskVC()->startButton(), Qt::LeftButton);
  // Start does not begin the clone; it opens an alert sheet, and the sheet's sure button sets the
  // work going.
  ASSERT_TRUE(clone->cloneDiskVC()->alertSheet());
  QTest::mouseClick(clone->cloneDiskVC()->alertSheet()->sureButton(), Qt::LeftButton);
  // From here the engine stands still, so the Ctrl+Q below is certain to fall into a running clone
  // however fast the machine is.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cloneIsHeld(); }, 30000));
  ASSERT_TRUE(defaults.get(DefaultsKeys::isTasking));

  pressCtrlQ(main->window());
  ASSERT_TRUE(QTest::qWaitFor([&] { return confirmWindow && confirmWindow->isVisible(); }, 2000));
  // The hook recorded a bare widget. Here it is the application's real dialog, so its text is read
  // from the content shown, not from the recorded string.
  auto* question = qobject_cast<DialogWindowController*>(confirmWindow)->contentAs<EnsureCloseViewController>();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->contentText(), AppConstants::quitAppTips());

  letTheCloneGo();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return clone->currentViewControllerIndex() == int(CloneDiskStepType::cloneDiskSuccessVC); }, 60000));
  EXPECT_EQ(clone->cloneDiskSuccessVC()->titleLabel()->text(), "Clone Successful");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !confirmWindow->isVisible(); }, 5000))
      << "the question about a running task outlived it";
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(nfs->stops, 0);

  // With the work done a quit does not ask.
  pressCtrlQ(main->window());
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_EQ(nfs->stops, 1);
  // The pointer still refers to the window of the first question; it must not have been shown
  // again.
  EXPECT_FALSE(confirmWindow->isVisible());
}

}  // namespace

// The application's own scenes: the menus' dialogs exist, and the confirm-exit
// window it opens carries the message and reports the pressed button.
TEST_F(AppQuit, TheApplicationsConfirmExitWindowAsksAndAnswers) {
  vc::kit::Storyboard board;
  // A board and a set of hooks of the test's own: the fixture's hold plain windows and recording
  // replacements, which would hide what registerAppScenes supplies.
  ShellDialogs real;
  registerAppScenes(board, real, *delegate);
  for (const auto& [name, id] : std::vector<std::pair<QString, QString>>{
           {"About", "AboutWC"}, {"Setting", "SettingWC"}, {"Feedback", "FeedbackWC"}, {"EnsureClose", "EnsureCloseWC"}})
    EXPECT_TRUE(board.contains(name, id)) << name.toStdString();
  ASSERT_TRUE(real.configureConfirmExit);

  // Two rounds, each with a fresh window: button 0 must report `yes`, button 1 `stay`.
  for (const auto& [button, expected] : {std::pair{0, ConfirmExitChoice::yes}, std::pair{1, ConfirmExitChoice::stay}}) {
    std::unique_ptr<DialogWindowController> window =
        board.instantiate<DialogWindowController>(QStringLiteral("EnsureClose"), QStringLiteral("EnsureCloseWC"));
    ASSERT_TRUE(window);
    // Collecting the answers in a list also catches a button that reports twice: {yes, yes}
    // differs from the expected {yes}.
    std::vector<ConfirmExitChoice> answers;
    real.configureConfirmExit(window.get(), QStringLiteral("Quit while the clone runs?"),
                              [&answers](ConfirmExitChoice choice) { answers.push_back(choice); });
    auto* content = window->contentAs<EnsureCloseViewController>();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->contentText(), QStringLiteral("Quit while the clone runs?"));
    // The casts give both branches of the conditional the same pointer type.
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

  // The height may arrive later through the callback, so -1 stands for "no answer yet". An answer
  // of 0 would end the wait but fail the check after it.
  double height = -1;
  real.calculateHeight(QStringLiteral("<p>Faster clones.</p><p>Fixes.</p>"), [&height](double h) { height = h; });
  ASSERT_TRUE(QTest::qWaitFor([&height] { return height >= 0; }, 5000));
  EXPECT_GT(height, 0);

  std::unique_ptr<DialogWindowController> window =
      board.instantiate<DialogWindowController>(QStringLiteral("Update"), QStringLiteral("UpdateWC"));
  ASSERT_TRUE(window);
  // The fields are filled by position: notes, version, download address, size. Each has a
  // different value, so a mix-up shows in the checks below.
  real.configureNewVersion(window.get(), {QStringLiteral("<p>Faster clones.</p>"), QStringLiteral("2.4.0"),
                                          QStringLiteral("https://downloads.example.org/v.dmg"), QSize(260, 320)});
  auto* content = window->contentAs<UpdateViewController>();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->versionDesc(), QStringLiteral("2.4.0"));
  EXPECT_EQ(content->downloadURL(), QStringLiteral("https://downloads.example.org/v.dmg"));
  EXPECT_EQ(content->contentHTML(), QStringLiteral("<p>Faster clones.</p>"));
  EXPECT_EQ(content->preferredContentSize(), QSize(260, 320));
}
