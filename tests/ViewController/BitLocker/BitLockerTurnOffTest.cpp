// The BitLocker turn-off screens: against a scripted BitLocker side whose
// reports come from a thread of their own, and one whole turn-off of a
// volume the engine turned on, checked with ntfsfix afterwards.
#include <QApplication>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <thread>

#include "../Main/EntranceFeatureTestSupport.h"
#include "BitLockerVolumes.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "Kit/Nib.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "Platform/SecretText.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/BorderButton.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerSteps.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
#include "Shared/UserInfoKeys.h"
#include "support/TempDir.h"
#include "support/WatchedTarget.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using S = BitLockerStepType;

// Runs the four turn-off steps (confirm, progress, success, failure) singly, inside
// BitLockerContainerViewController, and inside the whole function container. The Steps fixture
// hands them a shared request, a ScriptedTurnOff, a manual clock and counters for the hooks. A
// test shows a step, waits until the manager holds the progress callback, then sends values
// through it: 0 to 99 as progress, 100 as success, a negative number as failure. Steps leave by
// posting a jump, which the fixture records and a container acts on. The last two cases let the
// engine decrypt a volume instead.
class ScriptedTurnOff : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return 0; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return 0; }
  bool mountNFS() override { return false; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
  // Keeps the callback and records the password even when canStart is false, so a test can tell a
  // refused start from one that was not tried. It locks because send reads the callback and a test
  // may be waiting for it on another thread.
  bool startTurnOff(const EntranceBitLockerRequest& request, ProgressCallback callback) override {
    std::lock_guard lock(mutex);
    startedWith.push_back(request.password);
    report = std::move(callback);
    return canStart;
  }
  // Called for both ends: success gives true with an empty text, failure gives false with the
  // message.
  void taskFailed(bool result, const std::string& error) override { ends.emplace_back(result, error); }
  // A report from the task's own thread.
  void send(int64_t value, const std::string& detail = {}) {
    ProgressCallback r;
    {
      // Only the copy is made under the lock; the callback runs without it, so it can call back
      // into the manager without a deadlock.
      std::lock_guard lock(mutex);
      r = report;
    }
    // Joined, so the callback has returned when send does. The step may still have to handle the
    // report on the main thread, which is why tests wait for the label or the jump afterwards.
    std::thread([r, value, detail] { r(value, detail); }).join();
  }

  // Guards startedWith and report.
  std::mutex mutex;
  bool canStart = true;
  std::vector<std::string> startedWith;
  ProgressCallback report;
  std::vector<std::pair<bool, std::string>> ends;
};

// Holds what a step needs and what it leaves behind. Steps and wizards are declared after it in
// each test, so they are destroyed before the members they point to.
struct Steps {
  Steps() {
    request->volume = "Data";
    request->volumeID = "/dev/disk4s1";
    request->setPassWord("hunter22");
    manager->setCurrentVolumeData(request);
  }
  // Builds a new set at each call, but every set points to the same center, clock and counters, so
  // a step and a wizard made from one fixture share their state. A caller may replace a single
  // entry, as the engine test does with the manager.
  BitLockerStepServices services() {
    BitLockerStepServices v;
    v.manager = manager;
    v.center = &s.center;
    v.defaults = &s.defaults;
    v.scheduler = &clock;
    v.pauseDevMonitor = [this] { ++paused; };
    v.resumeDevMonitor = [this] { ++resumed; };
    v.rescanDisks = [this] { ++rescans; };
    v.openShutDownCountdown = [this] { ++countdowns; };
    return v;
  }
  template <class Step>
  std::unique_ptr<Step> make() {
    // The services go in before the step is handed out, because showing a step already uses them.
    auto step = std::make_unique<Step>();
    step->setServices(services());
    return step;
  }
  // The function container of volume "Data" over `bitLocker`, shown, with
  // the turn-off's wizard added as the entrance page's row adds it.
  std::unique_ptr<DiskFunctionContainerViewController> functionContainer(
      std::shared_ptr<EntranceBitLockerManager> bitLocker) {
    DiskFunctionEnvironment env;
    env.center = &s.center;
    env.defaults = &s.defaults;
    env.presenter = &s.presenter;
    env.scheduler = &clock;
    // The container asks for its BitLocker side through this function; giving back the same object
    // lets a test reach the manager that the wizard uses.
    env.bitLocker = [bitLocker] { return bitLocker; };
    UIVolumeEntry v;
    v.volumeName = "Data";
    auto container =
        std::make_unique<DiskFunctionContainerViewController>(std::make_shared<const UIVolumeEntry>(v), DiskType::volume, env);
    container->show();
    s.center.post(NotificationName::diskFunctionEntranceAddNewVC,
                  {{UserInfoKey::diskFunctionEntranceTypeKey, std::string("diskTurnOff")}});
    return container;
  }
  // Empty until a step has posted a jump, so tests also use it as the sign that a step has ended.
  std::optional<std::pair<S, S>> lastJump() {
    auto jumps = s.postsNamed(NotificationName::bitLockerFunctionContainerPushVC);
    if (jumps.empty()) return std::nullopt;
    return readStepJump<S>(jumps.back());
  }

  ServicesUnderTest s;
  vc::kit::ManualScheduler clock;
  std::shared_ptr<ScriptedTurnOff> manager = std::make_shared<ScriptedTurnOff>();
  std::shared_ptr<EntranceBitLockerRequest> request = std::make_shared<EntranceBitLockerRequest>();
  // Atomic, so a hook can count on another thread while the test reads the value.
  std::atomic<int> paused{0}, resumed{0}, rescans{0};
  int countdowns = 0;
};

// No wizard is listening, so the step stays where it is after the first click and both buttons can
// be tried on it in turn.
TEST(BitLockerTurnOff, ConfirmGoesOnOrBackWithTheMonitorRunningAgain) {
  Steps t;
  auto step = t.make<BitLockerConfirmViewController>();
  step->show();
  EXPECT_TRUE(step->confirmButton()->isEnabled());
  // The whole warning is in the tool tip too.
  EXPECT_EQ(step->warningTipsTextView()->toolTip(), step->warningTipsTextView()->string());
  click(step->confirmButton());
  EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerConfirmVC, S::BitLockerTurnOffVC));
  // Going on must leave the device monitor alone; only the way back resumes it.
  EXPECT_EQ(t.resumed, 0);
  click(step->cancelButton());
  EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerConfirmVC, S::BitLockerEntranceVC));
  EXPECT_EQ(t.resumed, 1);
  EXPECT_EQ(t.request->password, "");  // no turn-off: the credential is dropped
}

// Covers a whole successful run of the progress step: the reset as it shows, progress values, the
// shutdown choice and the jump at 100.
TEST(BitLockerTurnOff, ProgressShowsOneDecimalThenTheEndStepAfterTheRescan) {
  Steps t;
  // A choice left over from an earlier run, in the defaults and on the button. Showing the step
  // has to clear both, or the computer could be shut down without having been asked to this time.
  t.s.defaults.set(DefaultsKeys::shutDownAfterBitLockerProcessCompleted, true);
  auto step = t.make<BitLockerTurnOffViewController>();
  step->shutDownButton()->setChecked(true);
  step->show();
  // The callback is there only once the turn-off has been started, so the checks on the pause and
  // the password wait for it.
  ASSERT_TRUE(waitUntil([&] { return bool(t.manager->report); }));
  EXPECT_EQ(t.paused, 1);
  EXPECT_EQ(t.manager->startedWith, std::vector<std::string>{"hunter22"});
  EXPECT_EQ(step->bodyLabel()->text(),
            "Turning off BitLocker encryption for Data container, this usually takes a long time...");
  EXPECT_FALSE(step->shutDownButton()->isChecked());
  EXPECT_FALSE(t.s.defaults.get(DefaultsKeys::shutDownAfterBitLockerProcessCompleted));
  // Abort stays in view but cannot be clicked while the turn-off runs.
  EXPECT_FALSE(step->abortButton()->isEnabled());
  EXPECT_TRUE(step->abortButton()->isVisible());

  for (int64_t value : {0, 37, 99}) {
    t.manager->send(value);
    // For 37 the label reads "37.0%" and the bar stands at 0.37. The wait is needed because the
    // label changes after send has returned.
    ASSERT_TRUE(waitUntil([&] { return step->precentLabel()->text() == QString::asprintf("%lld.0%%", (long long)value); }));
    EXPECT_DOUBLE_EQ(step->progressView()->progress(), value / 100.0);
  }
  // Progress below 100 neither rescans the disks nor leaves the step.
  EXPECT_EQ(t.rescans, 0);
  EXPECT_FALSE(t.lastJump());

  click(step->shutDownButton());
  EXPECT_TRUE(t.s.defaults.get(DefaultsKeys::shutDownAfterBitLockerProcessCompleted));
  t.manager->send(100);
  ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
  // Looked at as soon as the jump is seen, so the rescan must have been asked for by then.
  EXPECT_EQ(t.rescans, 1);
  EXPECT_EQ(step->precentLabel()->text(), "100.0%");
  EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerTurnOffVC, S::BitLockerSuccessVC));
  // The finished turn-off has no more use for the password.
  EXPECT_EQ(t.request->password, "");
}

TEST(BitLockerTurnOff, AFailureKeepsTheNegativeCodeTheDisksWordsAndTheLastProgress) {
  Steps t;
  auto step = t.make<BitLockerTurnOffViewController>();
  step->show();
  ASSERT_TRUE(waitUntil([&] { return bool(t.manager->report); }));
  t.manager->send(20);
  ASSERT_TRUE(waitUntil([&] { return step->precentLabel()->text() == "20.0%"; }));
  // The detail text travels with the code and has to reach the request, from which the failure
  // step takes its message.
  t.manager->send(-0x1030005, "Input/output error");
  ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
  EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerTurnOffVC, S::BitLockerFailedVC));
  EXPECT_EQ(t.request->errorId, -0x1030005);
  EXPECT_EQ(t.request->errorDetail, "Input/output error");
  EXPECT_EQ(t.rescans, 1);
  // The negative value must not be drawn as progress.
  EXPECT_EQ(step->precentLabel()->text(), "20.0%");
}

TEST(BitLockerTurnOff, ATaskThatCannotStartEndsOnTheFailureStepAndNoRequestStartsNothing) {
  {
    Steps t;
    // No report is sent here, so the jump can come only from the refused start.
    t.manager->canStart = false;
    auto step = t.make<BitLockerTurnOffViewController>();
    step->show();
    ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
    EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerTurnOffVC, S::BitLockerFailedVC));
  }
  Steps t;
  // Without a request there is nothing to turn off: the step must show itself at zero and leave
  // the manager alone.
  t.manager->setCurrentVolumeData(nullptr);
  auto step = t.make<BitLockerTurnOffViewController>();
  step->show();
  // Lets queued events run first; otherwise an unwanted start might come only after the check.
  settle();
  EXPECT_TRUE(t.manager->startedWith.empty());
  EXPECT_EQ(step->precentLabel()->text(), "0.0%");
}

TEST(BitLockerTurnOff, SuccessNamesTheVolumeReportsAndOpensTheCountdownWhenAsked) {
  for (bool shutDown : {false, true}) {
    Steps t;
    t.s.defaults.set(DefaultsKeys::shutDownAfterBitLockerProcessCompleted, shutDown);
    auto step = t.make<BitLockerSuccessViewController>();
    step->show();
    // The volume's name has to have taken the place of the "#1" mark.
    EXPECT_EQ(step->label()->text().contains("#1"), false);
    // The label holds HTML, so it is reduced to plain text before the words are compared.
    const QString plain = QTextDocumentFragment::fromHtml(step->label()->text()).toPlainText();
    EXPECT_EQ(plain, "Your BitLocker volume Data has been decrypted.Please replug the external disk for normal access.");
    EXPECT_EQ(t.manager->ends, (std::vector<std::pair<bool, std::string>>{{true, ""}}));
    // Clicked before the two seconds are over, so the countdown must not depend on the step still
    // being on show.
    click(step->doneButton());  // the countdown still comes
    EXPECT_EQ(t.resumed, 1);
    EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerSuccessVC, S::BitLockerEntranceVC));
    // One millisecond short of the delay of 2000; the next one opens the countdown, and only if a
    // shutdown was asked for.
    t.clock.advance(vc::kit::Ms(1999));
    EXPECT_EQ(t.countdowns, 0);
    t.clock.advance(vc::kit::Ms(1));
    EXPECT_EQ(t.countdowns, shutDown ? 1 : 0);
  }
}

// An end step reports (and counts down to a shutdown asked for) once each
// time the wizard shows it: not again when its window is minimised and
// restored, or closed and shown again, after the user cancelled.
TEST(BitLockerTurnOff, AnEndStepActsOncePerShowingNotOnEveryShowOfItsWindow) {
  for (bool succeeded : {true, false}) {
    SCOPED_TRACE(succeeded);
    Steps t;
    BitLockerContainerViewController wizard(t.services());
    wizard.show();
    // Passes the notification to the wizard by hand, as no container forwards it here, then moves
    // the clock on so that the slide is over.
    auto jump = [&](S from, S to) {
      const vc::Notification n{NotificationName::bitLockerFunctionContainerPushVC, stepJumpInfo(from, to)};
      wizard.jumpViewController(&n);
      t.clock.advance(vc::kit::Ms(300));
    };
    const S end = succeeded ? S::BitLockerSuccessVC : S::BitLockerFailedVC;
    jump(S::BitLockerConfirmVC, S::BitLockerTurnOffVC);
    // Clicked after the progress step is on show, because showing it resets the choice.
    click(qobject_cast<BitLockerTurnOffViewController*>(wizard.currentChild())->shutDownButton());
    ASSERT_TRUE(t.s.defaults.get(DefaultsKeys::shutDownAfterBitLockerProcessCompleted));
    ASSERT_TRUE(waitUntil([&] { return bool(t.manager->report); }));
    t.manager->send(succeeded ? 100 : -0x1030004);
    ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
    jump(S::BitLockerTurnOffVC, end);
    t.clock.advance(vc::kit::Ms(2000));
    ASSERT_EQ(t.manager->ends.size(), 1u);
    // A failed turn-off must not shut the computer down, though it was asked for above.
    EXPECT_EQ(t.countdowns, succeeded ? 1 : 0);

    wizard.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return wizard.isMinimized(); }));
    wizard.showNormal();
    wizard.close();
    wizard.show();
    // Waits until the window is really shown again; the checks below would otherwise pass without
    // a second showing.
    ASSERT_TRUE(waitUntil([&] { return wizard.currentChild()->isVisible(); }));
    // Longer than the 2000 ms delay, so a countdown started again by the new showing would have
    // been counted.
    t.clock.advance(vc::kit::Ms(3000));
    EXPECT_EQ(t.manager->ends.size(), 1u) << "the end was reported again";
    EXPECT_EQ(t.countdowns, succeeded ? 1 : 0) << "a cancelled countdown came back";

    // Shown anew by the wizard, the step acts anew.
    jump(end, S::BitLockerConfirmVC);
    // Goes straight to the end step. The progress step is not shown, so the shutdown choice is
    // still set and a success counts down a second time.
    jump(S::BitLockerConfirmVC, end);
    t.clock.advance(vc::kit::Ms(2000));
    EXPECT_EQ(t.manager->ends.size(), 2u);
    EXPECT_EQ(t.countdowns, succeeded ? 2 : 0);
  }
}

// The code's text; a write the disk did not take, in the system's words
// (the engine's exceptions all end with the code of a volume that did not
// open).
TEST(BitLockerTurnOff, FailureShowsTheCodesTextOrTheDisksWordsAndReportsItInEnglish) {
  struct Case {
    std::optional<int64_t> code;
    const char* text;
    std::string detail = {};
  };
  // The code alone gives a fixed text, whichever its sign; zero, no code and a code without a text
  // all read "Unknown". The last two entries share a code: without a detail it names the volume,
  // and with one it quotes the disk's words.
  for (const Case& c : {Case{-0x1030004, "BitLocker turn-off operation aborted"},
                        Case{0x1030004, "BitLocker turn-off operation aborted"},
                        // What the progress step stores when the task cannot start.
                        Case{-0x1090002, "The BitLocker task could not be started"}, Case{-0x1030007, "Unknown"},
                        Case{0, "Unknown"}, Case{std::nullopt, "Unknown"},
                        Case{-0x1030005, "Failed to open the volume"},
                        Case{-0x1030005,
                             "The disk did not take a write (Input/output error), so BitLocker was not turned off. "
                             "Check the disk and its connection, then turn it off again.",
                             "Input/output error"}}) {
    Steps t;
    // Set so that the last check means something: even with a shutdown asked for, a failure opens
    // no countdown.
    t.s.defaults.set(DefaultsKeys::shutDownAfterBitLockerProcessCompleted, true);
    t.request->errorId = c.code;
    t.request->errorDetail = c.detail;
    auto step = t.make<BitLockerFailedViewController>();
    step->show();
    EXPECT_EQ(step->messageLabel()->text(), c.text);
    // The text reported to the manager is the same one the label shows.
    EXPECT_EQ(t.manager->ends, (std::vector<std::pair<bool, std::string>>{{false, c.text}}));
    click(step->doneButton());
    EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerFailedVC, S::BitLockerEntranceVC));
    t.clock.advance(vc::kit::Ms(3000));
    EXPECT_EQ(t.countdowns, 0);
  }
}

TEST(BitLockerTurnOff, TheContainersStoryboardMakesTheStepsByClassName) {
  for (const char* name : {"BitLockerConfirmViewController", "BitLockerTurnOffViewController",
                           "BitLockerSuccessViewController", "BitLockerFailedViewController"}) {
    auto made = vc::kit::Storyboard::main().instantiate<BitLockerStepViewController>("DiskFunction", name);
    ASSERT_TRUE(made) << name;
    // instantiate returns the base type, so the class name is what proves that the right step was
    // made.
    EXPECT_EQ(made->metaObject()->className(), std::string(name));
  }
}

// Goes through the jumps the wizard ignores, then forward, to the failure step and back, and ends
// with the credentials it can be handed.
TEST(BitLockerTurnOff, TheWizardShowsOneStepAndSlidesOnJumpsBetweenSteps) {
  Steps t;
  BitLockerContainerViewController wizard(t.services());
  wizard.show();
  using W = BitLockerContainerViewController;
  ASSERT_EQ(wizard.currentViewControllerIndex(), 0);
  auto* confirm = qobject_cast<BitLockerConfirmViewController*>(wizard.currentChild());
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->isVisible());
  EXPECT_EQ(confirm->services().manager, t.manager);
  // All the steps exist from the start, but only the current one is visible.
  for (int i = 1; i < W::kSteps; ++i) EXPECT_FALSE(wizard.childViewController(i)->isVisible()) << i;
  EXPECT_TRUE(qobject_cast<BitLockerFailedViewController*>(wizard.childViewController(3)));

  auto jump = [&](vc::UserInfo info) {
    const vc::Notification n{NotificationName::bitLockerFunctionContainerPushVC, std::move(info)};
    wizard.jumpViewController(&n);
    t.clock.advance(vc::kit::Ms(300));
  };
  // Ignored: no notification, no or malformed cases, the entrance page on
  // either side, the step already shown.
  wizard.jumpViewController(nullptr);
  // An empty info; the next one gives a plain int where a step value belongs.
  jump({});
  jump({{UserInfoKey::fromIndex, S::BitLockerConfirmVC}, {UserInfoKey::toIndex, 2}});
  jump(stepJumpInfo(S::BitLockerEntranceVC, S::BitLockerFailedVC));
  jump(stepJumpInfo(S::BitLockerConfirmVC, S::BitLockerEntranceVC));
  // Names the failure step as its origin, but the target is the confirm step, which is already on
  // show.
  jump(stepJumpInfo(S::BitLockerFailedVC, S::BitLockerConfirmVC));
  EXPECT_EQ(wizard.currentViewControllerIndex(), 0);
  // An ignored jump must not even start a slide.
  EXPECT_EQ(wizard.lastSlide(), W::Slide::none);

  // Forward slides left; the progress step starts the turn-off as it shows.
  jump(stepJumpInfo(S::BitLockerConfirmVC, S::BitLockerTurnOffVC));
  EXPECT_EQ(wizard.currentViewControllerIndex(), 1);
  EXPECT_EQ(wizard.lastSlide(), W::Slide::left);
  EXPECT_TRUE(wizard.currentChild()->isVisible());
  EXPECT_FALSE(confirm->isVisible());
  // After the slide the step fills the wizard exactly, with no offset left over.
  EXPECT_EQ(wizard.currentChild()->geometry(), wizard.rect());
  ASSERT_TRUE(waitUntil([&] { return bool(t.manager->report); }));
  t.manager->send(-0x1030004);
  ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
  jump(stepJumpInfo(S::BitLockerTurnOffVC, S::BitLockerFailedVC));
  // From index 1 to 3: a jump may pass over the success step.
  EXPECT_EQ(wizard.currentViewControllerIndex(), 3);
  // Back slides right, to the same step with the state it kept.
  jump(stepJumpInfo(S::BitLockerFailedVC, S::BitLockerConfirmVC));
  EXPECT_EQ(wizard.currentViewControllerIndex(), 0);
  EXPECT_EQ(wizard.lastSlide(), W::Slide::right);
  // The very object from before: steps are kept and shown again, not made anew.
  EXPECT_EQ(wizard.currentChild(), confirm);

  // Credentials handed over are recognised (plain or secret text, nothing
  // else) and leave the wizard where it is.
  const std::string password = rawValue(BitLockerParameterType::bitLockerParameterPassWordType);
  const std::string recoveryKey = rawValue(BitLockerParameterType::bitLockerParameterRecoveryKeyType);
  const vc::Notification both{"", {{password, std::string("pw")}, {recoveryKey, vc::SecretText("111111-222222")}}};
  const W::Credentials seen = wizard.recvParam(&both);
  EXPECT_TRUE(seen.password && seen.recoveryKey);
  // An int under the right key, and text under a key that the wizard does not look for: neither
  // counts as a credential.
  const vc::Notification wrong{"", {{password, 7}, {"bitLockerParameterRecoveryKeyType", std::string("k")}}};
  const W::Credentials none = wizard.recvParam(&wrong);
  EXPECT_FALSE(none.password || none.recoveryKey);
  EXPECT_FALSE(wizard.recvParam(nullptr).password);
  EXPECT_EQ(wizard.currentViewControllerIndex(), 0);
  EXPECT_EQ(wizard.currentChild(), confirm);
}

// Here the steps' own posts move the wizard, since the container listens to the same center. The
// path runs from the entrance page through the turn-off and back to it.
TEST(BitLockerTurnOff, TheFunctionContainerRunsTheWizardOverTheRowsBitLockerSide) {
  Steps t;
  const auto made = t.functionContainer(t.manager);
  DiskFunctionContainerViewController& container = *made;
  const auto children = container.childViewControllers();
  // The entrance page and the wizard that the fixture added.
  ASSERT_EQ(children.size(), 2u);
  auto* wizard = container.bitLockerContainer();
  ASSERT_TRUE(wizard);
  EXPECT_EQ(children[1], wizard);
  auto* confirm = qobject_cast<BitLockerConfirmViewController*>(wizard->childViewController(0));
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->services().manager, t.manager);

  postStepJump(NotificationName::bitLockerFunctionContainerPushVC, S::BitLockerEntranceVC, S::BitLockerConfirmVC,
               t.s.center);
  t.clock.advance(vc::kit::Ms(600));
  EXPECT_EQ(container.currentChild(), wizard);
  EXPECT_EQ(wizard->currentChild(), confirm);
  EXPECT_TRUE(confirm->isVisible());
  EXPECT_FALSE(container.diskFunctionEntranceVC()->isVisible());
  // This click both posts the jump and, once the progress step shows, starts the turn-off.
  click(confirm->confirmButton());
  t.clock.advance(vc::kit::Ms(600));
  EXPECT_EQ(wizard->currentViewControllerIndex(), 1);
  ASSERT_TRUE(waitUntil([&] { return bool(t.manager->report); }));
  EXPECT_EQ(t.manager->startedWith, std::vector<std::string>{"hunter22"});

  // The end step's Done slides the page back in.
  t.manager->send(100);
  // The report is handled later on the main thread, and the jump it causes moves the wizard, so
  // the index is waited for.
  ASSERT_TRUE(waitUntil([&] { return wizard->currentViewControllerIndex() == 2; }));
  t.clock.advance(vc::kit::Ms(600));
  auto* success = qobject_cast<BitLockerSuccessViewController*>(wizard->currentChild());
  ASSERT_TRUE(success);
  click(success->doneButton());
  t.clock.advance(vc::kit::Ms(600));
  EXPECT_EQ(container.currentViewControllerIndex(), 0);
  EXPECT_TRUE(container.diskFunctionEntranceVC()->isVisible());
  EXPECT_FALSE(wizard->isVisible());
}

// --- against the engine --------------------------------------------------------------

TEST(BitLockerTurnOff, TheEngineDecryptsTheVolumeInPlace) {
  // makeBitLockerVolume needs these tools to create the volume, so without them the test is
  // skipped and does not fail.
  if (!haveBitLockerBench()) GTEST_SKIP() << "benchmarks not built";
  TempDir dir;
  const std::string image = dir / "volume.img";
  ASSERT_FALSE(makeBitLockerVolume(image, "wizard pass").empty());

  Steps t;
  TaskModule tasks;
  auto manager = std::make_shared<EntranceBitLockerTaskManager>(tasks, t.s.center, nullptr);
  t.request->volumeID = image;
  t.request->setPassWord("wizard pass");
  manager->setCurrentVolumeData(t.request);
  BitLockerStepServices services = t.services();
  // Puts the real manager in place of the scripted one; the clock, the center and the counters
  // stay the fixture's.
  services.manager = manager;
  BitLockerTurnOffViewController step;
  step.setServices(services);
  step.show();
  // The password is right, so the end depends on the engine, which works through the whole image
  // before the jump is posted.
  ASSERT_TRUE(waitUntil([&] { return bool(t.lastJump()); }));
  EXPECT_EQ(t.lastJump(), std::make_pair(S::BitLockerTurnOffVC, S::BitLockerSuccessVC));
  EXPECT_EQ(step.precentLabel()->text(), "100.0%");
  // With -n ntfsfix writes nothing. It can make sense of the image only as plain NTFS, so exit
  // status 0 shows that the volume was decrypted where it lies.
  EXPECT_EQ(runTool({"ntfsfix", "-n", image}).exitStatus, 0);
}

// A host disk that does not take the turn-off's writes (a loop device over
// an image on a tmpfs with no room left to fill its holes: the kernel fails
// the writes when it writes them back). The wizard, started from the
// function container as a person starts it, ends on its failure step, which
// says so in the system's words instead of calling the volume unopenable.
TEST(BitLockerTurnOff, ADiskThatDoesNotTakeAWriteEndsOnTheFailureStepSayingSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  if (!haveBitLockerBench()) GTEST_SKIP() << "benchmarks not built";
  TempDir dir;
  const std::string made = dir / "volume.img";
  ASSERT_FALSE(makeBitLockerVolume(made, "wizard pass").empty());
  // 32 << 20 is 33554432 bytes, or 32 MiB.
  ShortOfRoom room(32 << 20);
  ASSERT_TRUE(room.ok());
  // Runs of zeros become holes, which take no room in the tmpfs until something is written to
  // them.
  ASSERT_EQ(runTool({"cp", "--sparse=always", made, room / "volume.img"}).exitStatus, 0);
  // An optional, so that the loop device can be set up inside the block below and still outlive
  // it. Declared after room, it is destroyed before the file system that holds its image.
  std::optional<WatchedLoop> disk;
  {
    vc::MainThreadWatch::Allowance preparing;
    // The order matters: the copy needs room, so the space is used up only after it, and before
    // the engine can write through the loop device.
    ASSERT_TRUE(room.NoMoreRoom());
    disk.emplace(room / "volume.img", 512);
  }
  ASSERT_TRUE(disk->ok());

  Steps t;
  TaskModule tasks;
  auto manager = std::make_shared<EntranceBitLockerTaskManager>(tasks, t.s.center, nullptr);
  t.request->volumeID = disk->path();
  t.request->setPassWord("wizard pass");
  manager->setCurrentVolumeData(t.request);
  // The container gets the real manager, so the clicks below start the engine on the loop device.
  const auto container = t.functionContainer(manager);
  auto* wizard = container->bitLockerContainer();
  ASSERT_TRUE(wizard);
  postStepJump(NotificationName::bitLockerFunctionContainerPushVC, S::BitLockerEntranceVC, S::BitLockerConfirmVC,
               t.s.center);
  t.clock.advance(vc::kit::Ms(600));
  auto* confirm = qobject_cast<BitLockerConfirmViewController*>(wizard->currentChild());
  ASSERT_TRUE(confirm);
  click(confirm->confirmButton());
  t.clock.advance(vc::kit::Ms(600));
  // Index 3 is the failure step. The engine works in real time, so this is a wait and not a step
  // of the manual clock.
  ASSERT_TRUE(waitUntil([&] { return wizard->currentViewControllerIndex() == 3; }));
  t.clock.advance(vc::kit::Ms(600));
  auto* failed = qobject_cast<BitLockerFailedViewController*>(wizard->currentChild());
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->isVisible());
  EXPECT_EQ(failed->messageLabel()->text().toStdString(),
            "The disk did not take a write (Input/output error), so BitLocker was not turned off. Check the disk and "
            "its connection, then turn it off again.");
  // The code is the same as for a volume that did not open; only the detail kept beside it leads
  // to the message above.
  EXPECT_EQ(t.request->errorId, -0x1030005);
  vc::MainThreadWatch::Allowance cleaning;
  // Detached explicitly so that a failure to do so is seen by the test.
  EXPECT_TRUE(disk->Detach());
}

}  // namespace
