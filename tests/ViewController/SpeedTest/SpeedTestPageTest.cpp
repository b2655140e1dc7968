// The speed-test page on the demo machine, with the real device model's
// volumes and a real engine: the lists, the volume refresh, the display
// rules of a run, and real short runs with the benchmark tool - finished
// and saved, stopped, failed.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UserDefaults.h"
#include "View/BorderButton.h"
#include "View/BuyButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/SelectPackageButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataBgView.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataTextField.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestProgressView.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using Page = SpeedTestViewController;

// Runs the event loop in slices of at most 10 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so an event handled in the last slice still counts. It
// must be called on the main thread.
template <class F>
bool waitUntil(F done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// One handled event may post another, so a single pass would not be enough. Nothing here waits for
// time to pass; work on timers or other threads needs waitUntil.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Builds the page on a demo machine and records what it sends out: notifications, usage reports,
// opened files and folder questions. SetUp reads the disks, makePage builds and shows the page,
// and a test then clicks and compares. The take functions empty their record, so a test calls them
// just before the step it wants to look at.
class SpeedTestPage : public ::testing::Test {
 protected:
  void SetUp() override {
    vc::MainThreadWatch::Allowance preparing;  // the machine's records, read by the test itself
    DeviceModule device;
    disks = device.GetAllDiskInfoResume();
    // External disks come first, and a stable partition keeps the device's order within both
    // groups. The page is expected to list volumes in just this order.
    std::stable_partition(disks.begin(), disks.end(), [](const UIDiskEntry& d) { return d.isExternal; });
    // Only these four notifications are recorded, so an exact comparison of posts says nothing
    // about others.
    for (const char* name : {NotificationName::diskChanged, NotificationName::sideBarAddMaskView,
                             NotificationName::sideBarRemoveMaskView, NotificationName::removeSideBarMenu})
      tokens.push_back(center.addObserver(name, [this, name](const vc::Notification&) {
        // A disk change may be posted from another thread, so the record is locked.
        std::lock_guard lock(m);
        posts.push_back(name);
      }));
    window.resize(Page::kWidth, Page::kHeight);
  }

  // The page in a shown window; the engine gets `tune` first.
  Page& makePage(std::function<void(DiskPerfCore&)> tune = {}) {
    SpeedTestEnvironment env;
    env.center = &center;
    env.defaults = &defaults;
    env.presenter = &presenter;
    // Hands out a copy made under the lock, so a test can replace the list while the page works
    // with its own.
    env.diskList = [this] {
      std::lock_guard lock(m);
      return disks;
    };
    // Makes an engine with short pauses so that real runs end soon. tune is called last and can
    // therefore replace any value set before it.
    env.makeCore = [tune] {
      auto core = std::make_unique<DiskPerfCore>();
      DiskPerfTimings t;
      t.tick = std::chrono::milliseconds(250);
      t.blockPause = std::chrono::microseconds(0);
      t.prepareSettle = std::chrono::milliseconds(0);
      core->setTimings(t);
      core->setTaskElapseTime(1);
      if (tune) tune(*core);
      return core;
    };
    // The answer comes at once, inside the click that asks for it, so folder has to be set before
    // that click.
    env.chooseFolder = [this](QWidget*, std::function<void(std::optional<QString>)> done) {
      ++folderAsks;
      done(folder);
    };
    env.openFile = [this](const QString& path) { opened.push_back(path); };
    // The window is the parent and deletes the page, so page is a plain pointer and is never
    // deleted here.
    page = new Page(env, &window);
    // Qt reports a child as visible only when its window is shown; the isVisible checks of the
    // tests depend on this.
    window.show();
    settle();
    return *page;
  }

  std::vector<std::string> takePosts() {
    // Returns the record and leaves it empty in one locked step, so no post is lost in between or
    // seen twice.
    std::lock_guard lock(m);
    return std::exchange(posts, {});
  }
  // Every mounted volume of the demo machine, as the rows name them.
  std::vector<std::string> mountedNames() const {
    std::vector<std::string> names;
    for (const UIDiskEntry& d : disks)
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (!v.mountPoint.value_or("").empty()) names.push_back(v.volumeName.value_or(""));
    return names;
  }
  // Finds an open sheet of the given type anywhere below the window, or returns null. Sheets that
  // are hidden or not known to the presenter are passed over. Tests wait for a result before using
  // it.
  template <class T>
  T* sheet() {
    for (T* s : window.findChildren<T*>())
      if (s->isVisible() && presenter.isShowing(s)) return s;
    return nullptr;
  }
  std::vector<std::string> events() {
    std::vector<std::string> list;
    // Taking the reports empties them, so a second call lists only what came later.
    for (const UsageReport& r : reports.take()) list.push_back(r.activity);
    return list;
  }
  // Chooses a size as a user would: opens the list, then reports a click on the row. The size has
  // to be one of the offered texts, since the row is found by searching for it.
  void chooseTestData(const QString& size) {
    page->testDataButton()->click();
    const auto& sizes = SpeedTestModel::testDataSizes();
    page->clickedListViewIndex(page->testDataListView(), int(std::find(sizes.begin(), sizes.end(), size) - sizes.begin()));
  }
  QString cellText(int step, Page::Metric m) const { return page->valueLabel(step, m)->stringValue(); }
  // The path lies at the top of the chosen volume, so a current volume is required. It follows the
  // choice: after another volume is chosen it names another file.
  std::string testFile() const {
    return page->currentVolumeEntry()->mountPoint.value_or("") + "/" + DiskPerfCore::kTestFileName;
  }

  // Members are built from top to bottom and destroyed in reverse. The demo machine therefore
  // exists before anything reads from it, and the window goes first with its page, while the
  // center, settings and presenter that the page uses are still alive.
  vctest::MacsimMachine mac;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  vc::NotificationCenter center;
  SheetPresenter presenter{defaults};
  vctest::ReportCapture reports;
  // Guards disks and posts, the two members that other threads may reach.
  std::mutex m;
  std::vector<UIDiskEntry> disks;
  std::vector<std::string> posts;
  // Holding the tokens keeps the observers registered. They are declared after posts and the
  // mutex, so they go before what the observers write to.
  std::vector<vc::ObserverToken> tokens;
  std::optional<QString> folder;
  int folderAsks = 0;
  std::vector<QString> opened;
  QWidget window;
  Page* page = nullptr;
};

TEST_F(SpeedTestPage, OpensIdleWithTheMountedVolumesExternalFirst) {
  Page& p = makePage();
  ASSERT_FALSE(mountedNames().empty());
  ASSERT_EQ(p.volumeEntries().size(), mountedNames().size());
  for (size_t i = 0; i < p.volumeEntries().size(); ++i)
    EXPECT_EQ(p.volumeEntries()[i].volumeName, mountedNames()[i]);
  // The demo machine has to offer an external volume, or the order would not be tested at all.
  EXPECT_TRUE(p.volumeEntries().front().isExternal);
  ASSERT_TRUE(p.currentVolumeEntry());
  EXPECT_EQ(p.currentVolumeEntry()->volumeName, mountedNames().front());
  // The tooltip carries the full row text, so it is compared here and not what the label has room
  // for.
  EXPECT_EQ(p.testDriverValueLabel()->toolTip(), p.testDriverDataSourceArray().front());
  EXPECT_EQ(p.testDataValueLabel()->text(), "1 GB");
  EXPECT_EQ(p.blockSizeValueLabel()->text(), "1 MB");
  EXPECT_EQ(p.testDataLength(), "1 GB");
  EXPECT_EQ(p.startLabel()->text(), "Start");
  EXPECT_FALSE(p.saveReportsButton()->isVisible());
  EXPECT_TRUE(p.settingsButton()->isEnabled());
  // Steps count from 1 to 4 and each has three cells: speed, io and delay.
  for (int step = 1; step <= 4; ++step)
    for (int m = Page::speed; m <= Page::delay; ++m) {
      EXPECT_EQ(cellText(step, Page::Metric(m)), "NO DATA");
      EXPECT_EQ(p.panel(step, Page::Metric(m))->currentColor(), QColor("#F2F4F5"));
      EXPECT_EQ(p.valueLabel(step, Page::Metric(m))->textColor(), QColor("#D9D9D9"));
    }
}

TEST_F(SpeedTestPage, OneListOpensAtATimeUnderItsBoxAndAChoiceIsKept) {
  Page& p = makePage();
  p.testDataButton()->click();
  EXPECT_TRUE(p.isTestDataListViewVisible());
  // QRect's bottom() is the last row inside the box, so adding 3 leaves two free rows: a box at
  // 100 with height 40 ends at 139 and the list starts at 142.
  EXPECT_EQ(p.testDataListView()->geometry(),
            QRect(p.bgView(1)->x(), p.bgView(1)->geometry().bottom() + 3, p.bgView(1)->width(), 390));
  // Opening the second list closes the first; a second click on the same button closes its own.
  p.blockSizeButton()->click();
  EXPECT_FALSE(p.isTestDataListViewVisible());
  EXPECT_FALSE(p.testDataListView()->isVisible());
  EXPECT_TRUE(p.isBlockSizeListViewVisible());
  EXPECT_EQ(p.blockSizeListView()->height(), 352);
  p.blockSizeButton()->click();
  EXPECT_FALSE(p.isBlockSizeListViewVisible());

  chooseTestData("2 GB");
  EXPECT_FALSE(p.isTestDataListViewVisible());
  EXPECT_EQ(p.testDataValueLabel()->text(), "2 GB");
  // Both the label and the value used for the run follow the choice, while the block size stays as
  // it was.
  EXPECT_EQ(p.testDataLength(), "2 GB");
  EXPECT_EQ(p.blockSizeDataLength(), "1 MB");

  p.testDriverButton()->click();
  ASSERT_GE(p.volumeEntries().size(), 2u);
  // The rows and volumeEntries() run in parallel, so row 1 stands for entry 1 in both.
  p.clickedListViewIndex(p.testDriverListView(), 1);
  EXPECT_EQ(p.currentVolumeEntry()->volumeName, p.volumeEntries()[1].volumeName);
  EXPECT_EQ(p.testDriverValueLabel()->toolTip(), p.testDriverDataSourceArray()[1]);

  // A click on the page's background closes the open list and tells the sidebar.
  p.testDataButton()->click();
  // Drops what earlier clicks have posted, so that the exact comparison sees only the click on the
  // background.
  takePosts();
  QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(800, 700));
  EXPECT_FALSE(p.isTestDataListViewVisible());
  EXPECT_EQ(takePosts(), std::vector<std::string>{NotificationName::removeSideBarMenu});

  // No list opens while a long task runs; the open one still closes.
  p.blockSizeButton()->click();
  // The flag is set after the list was opened, since no list would open with it. The click on
  // another button then only closes.
  defaults.set(DefaultsKeys::isTasking, true);
  p.testDataButton()->click();
  EXPECT_FALSE(p.isBlockSizeListViewVisible());
  EXPECT_FALSE(p.isTestDataListViewVisible());
}

TEST_F(SpeedTestPage, ATestSizeThatDoesNotFitTheVolumeIsRefusedWithItsReason) {
  Page& p = makePage();
  ASSERT_TRUE(p.currentVolumeEntry());
  const UIVolumeEntry volume = *p.currentVolumeEntry();
  // Free space is the total less the used size. The lower limit of 16 MB is there for the tests
  // that run with that size, the upper one of 1 GB makes the default choice fail here.
  const int64_t free = volume.totalSize - volume.usedSize;
  ASSERT_GT(free, int64_t(16) << 20);
  ASSERT_LT(free, int64_t(1) << 30);  // the demo's volumes are smaller than the default size
  takePosts();
  reports.take();
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<ErrorAlertViewController>() != nullptr; }));
  EXPECT_THAT(sheet<ErrorAlertViewController>()->contentTextView()->toolTip().toStdString(),
              ::testing::HasSubstr("not enough free space"));
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  // The refusal comes before anything has begun: no busy flag, no mask over the sidebar, no report
  // and no file, so there is nothing to undo.
  EXPECT_TRUE(takePosts().empty());
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(std::filesystem::exists(testFile()));
  EXPECT_EQ(p.testDataLength(), "1 GB");  // the choice stays for the user to change
}

TEST_F(SpeedTestPage, DiskChangesKeepTheChosenVolumeWhileItStaysMounted) {
  Page& p = makePage();
  ASSERT_GE(p.volumeEntries().size(), 2u);
  p.clickedListViewIndex(p.testDriverListView(), 1);
  const UIVolumeEntry chosen = *p.currentVolumeEntry();
  const QString chosenText = p.testDriverValueLabel()->toolTip();

  // Posted from the device monitor's thread.
  std::thread([this] { center.post(NotificationName::diskChanged); }).join();
  settle();
  EXPECT_EQ(p.currentVolumeEntry()->volumeName, chosen.volumeName);
  EXPECT_EQ(p.testDriverValueLabel()->toolTip(), chosenText);

  // An empty list keeps the choice; disks without mounted volumes too.
  std::vector<UIDiskEntry> saved;
  {
    // The lock ends before the post, because the disk list callback and the recording observer
    // lock the same mutex, which cannot be locked twice by one thread.
    std::lock_guard lock(m);
    saved = disks;
    disks.clear();
  }
  center.post(NotificationName::diskChanged);
  settle();
  // The rows disappear while the chosen volume remains, so the current entry may be one that is no
  // longer listed.
  EXPECT_TRUE(p.testDriverDataSourceArray().isEmpty());
  EXPECT_EQ(p.currentVolumeEntry()->volumeName, chosen.volumeName);
  {
    std::lock_guard lock(m);
    disks = saved;
    for (UIDiskEntry& d : disks)
      for (UIVolumeEntry& v : d.pArrVolume)
        if (v.volumeName == chosen.volumeName) v.mountPoint = "";  // unmounted
  }
  center.post(NotificationName::diskChanged);
  settle();
  // Only the chosen volume lost its mount point. Others are still listed, so the choice moves to
  // the first of them.
  EXPECT_EQ(p.currentVolumeEntry()->volumeName, p.volumeEntries().front().volumeName);
  EXPECT_EQ(p.testDriverValueLabel()->toolTip(), p.testDriverDataSourceArray().front());

  // A hidden page follows no disk change.
  p.hide();
  {
    std::lock_guard lock(m);
    disks.clear();
  }
  center.post(NotificationName::diskChanged);
  settle();
  // An empty list cleared the rows of the visible page above; rows that are still there show that
  // the hidden page ignored the post.
  EXPECT_FALSE(p.testDriverDataSourceArray().isEmpty());
}

// The engine prepares its test file and then waits (until it is stopped or
// destroyed), so the display rules are driven here as its reports would
// drive them.
class SpeedTestDisplay : public SpeedTestPage {
 protected:
  Page& startDry() {
    // setTimings replaces the whole set, so the two short values are given again beside the long
    // wait.
    Page& p = makePage([](DiskPerfCore& core) {
      DiskPerfTimings t;
      t.tick = std::chrono::milliseconds(250);
      t.blockPause = std::chrono::microseconds(0);
      t.prepareSettle = std::chrono::hours(1);
      core.setTimings(t);
    });
    // The default of 1 GB does not fit the demo volumes and would be refused before the engine is
    // asked.
    chooseTestData("16 MB");
    // Records are emptied right before the click, so a test finds just what the start itself has
    // sent.
    takePosts();
    reports.take();
    QTest::mouseClick(p.startButton(), Qt::LeftButton);
    return p;
  }
  // All three texts are the same, which lets a test check any cell of the step against one value.
  static DiskPerfRealTimeReulst live(int step, const char* value) {
    DiskPerfRealTimeReulst r;
    r.iCurStep = step;
    r.strSpeed = r.strIops = r.strDelay = value;
    return r;
  }
};

TEST_F(SpeedTestDisplay, StartMarksTheApplicationBusyAndShowsPreparing) {
  Page& p = startDry();
  EXPECT_TRUE(p.isSpeedTesting());
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "Speed Test");
  EXPECT_FALSE(p.settingsButton()->isEnabled());
  EXPECT_EQ(p.startLabel()->text(), "Preparing");
  // The cells of all steps show the preparing text, not only those of the step that comes first.
  EXPECT_EQ(cellText(3, Page::io), "Preparing");
  EXPECT_EQ(takePosts(), std::vector<std::string>{NotificationName::sideBarAddMaskView});
  EXPECT_EQ(events(), (std::vector<std::string>{"Click_StartDizaReri", "Info_DizaReriStart"}));
  // A second click asks to stop instead of starting again.
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<AlertViewController>() != nullptr; }));
  EXPECT_TRUE(p.isStopSpeedAlertVCShowed());
  QTest::mouseClick(sheet<AlertViewController>()->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(p.isStopSpeedAlertVCShowed());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  // Cancelling closes the question and leaves the run as it was; the only trace is one report.
  EXPECT_TRUE(p.isSpeedTesting());
  const std::vector<UsageReport> sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(vctest::ReportCapture::attribute(sent[0])["result"], "cannceled");
}

TEST_F(SpeedTestPage, ARefusedStartShowsTheFailureAndFreesThePage) {
  // The engine refuses a volume whose folder is gone.
  for (UIDiskEntry& d : disks)
    for (UIVolumeEntry& v : d.pArrVolume)
      if (!v.mountPoint.value_or("").empty()) v.mountPoint = "/nonexistent/" + v.volumeName.value_or("v");
  // The page takes its rows when it is built, so the mount points are changed before. The sizes
  // stay untouched, which lets the 16 MB pass the free space check and brings the start as far as
  // the engine.
  Page& p = makePage();
  chooseTestData("16 MB");
  takePosts();
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<ErrorAlertViewController>() != nullptr; }));
  EXPECT_EQ(sheet<ErrorAlertViewController>()->contentTextView()->toolTip(), "Prepare failed");
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_TRUE(p.settingsButton()->isEnabled());
  EXPECT_EQ(p.startLabel()->text(), "Start");
  const std::vector<std::string> posted = takePosts();
  // The mask was already up when the engine refused, so it has to be taken down again, and last.
  EXPECT_EQ(posted.front(), NotificationName::sideBarAddMaskView);
  EXPECT_EQ(posted.back(), NotificationName::sideBarRemoveMaskView);
}

TEST_F(SpeedTestDisplay, ProgressOnlyRisesAndLateStepsAreIgnored) {
  Page& p = startDry();
  // The caption cuts the decimals, 12.5 to 12 and later 99.99 to 99, so 100% never shows early.
  // The picture rounds: 12.5 / 5 = 2.5 gives number 3.
  p.setSpeedTestProgress(12.5);
  EXPECT_EQ(p.startLabel()->text(), "12%");
  EXPECT_EQ(p.animationImageName(), "icon_speed_progress_3");
  // An equal and a lower value are both dropped, so the caption cannot run backwards.
  p.setSpeedTestProgress(12.5);
  p.setSpeedTestProgress(10);
  EXPECT_EQ(p.startLabel()->text(), "12%");
  EXPECT_EQ(p.lastProgress(), 12.5);
  p.setSpeedTestProgress(99.99);
  EXPECT_EQ(p.startLabel()->text(), "99%");

  // The first live result of step 3 makes it the current step and switches its cells to their look
  // with data.
  p.setBottomProgressViewRealTimeResult(live(3, "250.00"));
  EXPECT_EQ(cellText(3, Page::speed), "250.00");
  EXPECT_TRUE(p.hasData(3, Page::delay));
  EXPECT_EQ(p.panel(3, Page::speed)->currentColor(), QColor("#DBE7F7"));
  EXPECT_EQ(p.valueLabel(3, Page::speed)->textColor(), QColor("#2F6597"));
  EXPECT_NEAR(p.bar(3, Page::speed)->progress(), 0.3398, 1e-4);
  // Step 2 lies behind the current one, and 5 and 0 are outside 1 to 4. None of them may move the
  // current step or fill a cell.
  p.setBottomProgressViewRealTimeResult(live(2, "9.00"));
  p.setBottomProgressViewRealTimeResult(live(5, "9.00"));
  p.setBottomProgressViewRealTimeResult(live(0, "9.00"));
  EXPECT_EQ(p.diskPerfDetectType(), 3u);
  EXPECT_FALSE(p.hasData(2, Page::speed));
  // A text that is no number is still shown as it came, but its bar is empty.
  p.setBottomProgressViewRealTimeResult(live(3, "abc"));
  EXPECT_EQ(cellText(3, Page::speed), "abc");
  EXPECT_EQ(p.bar(3, Page::speed)->progress(), 0);

  // A success result with no IOPS is dropped: the run goes on.
  DiskPerfResult empty;
  // Step 4 would normally end the run; dIops is left unset, so this result is not taken as the
  // end.
  empty.iStepType = 4;
  empty.dSpeed = 12;
  p.setBottomProgressViewLastResult(empty);
  EXPECT_TRUE(p.isSpeedTesting());
  EXPECT_FALSE(p.hasData(4, Page::speed));
}

TEST_F(SpeedTestDisplay, TheLastStepEndsTheRunAndOffersTheReport) {
  Page& p = startDry();
  p.setBottomProgressViewRealTimeResult(live(1, "100.00"));
  DiskPerfResult last;
  last.iStepType = 4;
  last.dSpeed = 1234.5;
  // Shown as 0.00 and yet not zero: the result counts as having IOPS and is accepted, unlike one
  // with none.
  last.dIops = 0.004;
  last.dDelay = 0;
  takePosts();
  reports.take();
  p.setBottomProgressViewLastResult(last);
  EXPECT_EQ(cellText(4, Page::speed), "1234.50");
  EXPECT_EQ(cellText(4, Page::io), "0.00");
  EXPECT_EQ(cellText(4, Page::delay), "0.00");
  EXPECT_EQ(cellText(2, Page::speed), "Preparing");  // untouched until a new text pass
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_TRUE(p.saveReportsButton()->isVisible());
  EXPECT_TRUE(p.settingsButton()->isEnabled());
  EXPECT_EQ(p.startLabel()->text(), "Start");
  // The disk change is announced before the mask is taken away, and the comparison fixes this
  // order.
  EXPECT_EQ(takePosts(), (std::vector<std::string>{NotificationName::diskChanged, NotificationName::sideBarRemoveMaskView}));
  const std::vector<UsageReport> sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  const auto attribute = vctest::ReportCapture::attribute(sent[0]);
  EXPECT_EQ(attribute["result"], "completed");
  EXPECT_EQ(attribute["driver"], p.currentVolumeEntry()->diskIdentifier.value_or(""));
  // The live texts of step 1 were never replaced by a final result, so the report carries them as
  // they were shown.
  EXPECT_EQ(attribute["score"][0]["seq_read"]["io"], "100.00");
  EXPECT_EQ(attribute["score"][3]["rnd_write"]["speed"], "1234.50");

  // Results after the end change nothing.
  p.setBottomProgressViewRealTimeResult(live(4, "1.00"));
  EXPECT_EQ(cellText(4, Page::speed), "1234.50");
}

TEST_F(SpeedTestDisplay, AFailedStepEndsTheRunWithItsAlert) {
  Page& p = startDry();
  p.setBottomProgressViewRealTimeResult(live(1, "100.00"));
  DiskPerfResult failure;
  // A negative return code marks a failure, and the alert's text names the step that failed, here
  // step 3.
  failure.iRetCode = -0x01060003;
  failure.iStepType = 3;
  reports.take();
  p.setBottomProgressViewLastResult(failure);
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_TRUE(p.isErrorOccurred());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  // Figures already shown are kept. Steps that had not begun go from the preparing text back to no
  // data, and the report holds the same texts.
  EXPECT_EQ(cellText(1, Page::speed), "100.00");
  EXPECT_EQ(cellText(2, Page::speed), "NO DATA");
  EXPECT_EQ(p.animationImageName(), "icon_speed_progress_1");
  EXPECT_FALSE(p.saveReportsButton()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return sheet<ErrorAlertViewController>() != nullptr; }));
  ErrorAlertViewController* alert = sheet<ErrorAlertViewController>();
  EXPECT_EQ(alert->contentTextView()->toolTip(), "Sequence write error");
  // The flag covers the time the alert is open: set while it shows and cleared by the OK button at
  // the end.
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  // at() throws when no report was sent, so the test fails there and does not read past an empty
  // list.
  const auto attribute = vctest::ReportCapture::attribute(reports.take().at(0));
  EXPECT_EQ(attribute["result"], "failed");
  EXPECT_EQ(attribute["score"][2]["seq_write"]["speed"], "NO DATA");
  // Progress after a failure is dropped.
  p.setSpeedTestProgress(80);
  EXPECT_EQ(p.startLabel()->text(), "Start");
  QTest::mouseClick(alert->okButton(), Qt::LeftButton);
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
}

// ---- real runs with the benchmark tool -------------------------------------------------

class SpeedTestRun : public SpeedTestPage {
 protected:
  void SetUp() override {
    // The fixture is prepared first; skipping inside SetUp then keeps the test body from running
    // on a machine without an executable tool.
    SpeedTestPage::SetUp();
    if (::access(DiskPerfCore().toolFullPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no benchmark tool";
  }
};

// Returns the non-empty cells of a workbook's active sheet as one flat JSON array, row by row. A
// separate Python script with openpyxl reads the file, so the check does not rely on the code that
// wrote it.
nlohmann::json cellsOf(const std::string& path) {
  vc::ProcessSpec spec;
  spec.program = "/usr/bin/python3";
  spec.args = {"-c",
               "import json, sys, openpyxl\n"
               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
               "print(json.dumps([c.value for row in ws.iter_rows() for c in row if c.value is not None]))\n",
               path};
  vc::MainThreadWatch::Allowance checking;  // the test's own oracle
  const vc::ProcessResult r = vc::ProcessRunner::shared().run(spec);
  EXPECT_TRUE(r.ok()) << r.err;
  // With exceptions turned off, output that does not parse gives a discarded value; the caller's
  // is_array check then fails.
  return nlohmann::json::parse(r.out, nullptr, false);
}

TEST_F(SpeedTestRun, AShortRunShowsTheEngineResultsAndSavesThem) {
  Page& p = makePage();
  chooseTestData("16 MB");
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  // The report button appears only at a completed end. If the wait runs out, the caption in the
  // message tells how far the run came.
  ASSERT_TRUE(waitUntil([&] { return p.saveReportsButton()->isVisible(); }, 90'000)) << p.startLabel()->text().toStdString();
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    // The engine's own numbers are formatted with the same two decimals as the cells, so texts can
    // be compared exactly.
    const std::optional<DiskPerfResult> result = p.diskCore().stepResult(step);
    ASSERT_TRUE(result);
    EXPECT_EQ(cellText(step, Page::speed), QString::asprintf("%.2f", result->dSpeed));
    EXPECT_EQ(cellText(step, Page::io), QString::asprintf("%.2f", result->dIops));
    EXPECT_EQ(cellText(step, Page::delay), QString::asprintf("%.2f", result->dDelay));
  }
  EXPECT_FALSE(std::filesystem::exists(testFile()));
  EXPECT_EQ(p.startLabel()->text(), "Start");

  vctest::TempDir out;
  // This folder does not exist yet; saving has to create it.
  folder = QString::fromStdString(out / "reports");
  reports.take();
  QTest::mouseClick(p.saveReportsButton(), Qt::LeftButton);
  EXPECT_EQ(folderAsks, 1);
  EXPECT_EQ(events(), std::vector<std::string>{"Click_SaveResult"});
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));  // written on the engine's queue
  EXPECT_TRUE(opened[0].startsWith(*folder + "/"));
  const nlohmann::json values = cellsOf(opened[0].toStdString());
  ASSERT_TRUE(values.is_array());
  // The sheet holds the size without its blank, as the task carries it, not as the list shows it.
  EXPECT_NE(std::find(values.begin(), values.end(), "16MB"), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), cellText(4, Page::speed).toStdString()), values.end());

  // A folder that cannot be made shows the save error.
  folder = QString::fromStdString(out / "file");
  // A plain file now stands where the folder should be, so it cannot be created.
  std::ofstream(out / "file") << "x";
  QTest::mouseClick(p.saveReportsButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<ErrorAlertViewController>() != nullptr; }));
  EXPECT_EQ(sheet<ErrorAlertViewController>()->contentTextView()->toolTip(), "The error occurred while save reports");
}

TEST_F(SpeedTestRun, StoppingMidRunRemovesTheTestFileAndReturnsToIdle) {
  // Replaces the short test time set by makePage, so the run is still under way when it is
  // stopped.
  Page& p = makePage([](DiskPerfCore& core) { core.setTaskElapseTime(30); });
  chooseTestData("16 MB");
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  // A first live result shows that the tool is really working, not just that the test file is
  // being prepared.
  ASSERT_TRUE(waitUntil([&] { return p.hasData(1, Page::speed); }, 30'000));
  EXPECT_TRUE(std::filesystem::exists(testFile()));
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<AlertViewController>() != nullptr; }));
  AlertViewController* confirm = sheet<AlertViewController>();
  // Clears the posts of the start and the reports up to the question, leaving only what the
  // confirmation causes.
  takePosts();
  reports.take();
  QTest::mouseClick(confirm->sureButton(), Qt::LeftButton);
  // The page is idle as soon as the stop is confirmed, while the engine is still ending its work.
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(p.startLabel()->text(), "Start");
  // The question's flag falls only when the stop is complete; the test file may be looked for
  // after that, not before.
  ASSERT_TRUE(waitUntil([&] { return !p.isStopSpeedAlertVCShowed(); }, 20'000));
  EXPECT_FALSE(std::filesystem::exists(testFile()));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  EXPECT_EQ(p.taskStopAnimationView()->parentWidget(), &p);
  const std::vector<std::string> sent = takePosts();
  EXPECT_NE(std::find(sent.begin(), sent.end(), NotificationName::sideBarRemoveMaskView), sent.end());
  EXPECT_TRUE(reports.take().empty());  // a confirmed stop sends no result report
  // The stopped step keeps its last live figures, while steps that never ran return to no data.
  EXPECT_NE(cellText(1, Page::speed), "NO DATA");
  EXPECT_EQ(cellText(4, Page::speed), "NO DATA");
  EXPECT_FALSE(p.saveReportsButton()->isVisible());
}

TEST_F(SpeedTestRun, AFailingToolShowsTheFailureAlert) {
  vctest::TempDir tools;
  const std::string tool = tools / "fio";
  // The temporary stream closes at the end of the statement, so the script is complete and no
  // longer open for writing when it is run.
  std::ofstream(tool) << "#!/bin/sh\necho 'fio: engine failed' >&2\nexit 1\n";
  // A newly written file has no execute permission, and without it the script could not be started
  // at all.
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  Page& p = makePage([tool](DiskPerfCore& core) { core.setToolFullPath(tool); });
  chooseTestData("16 MB");
  QTest::mouseClick(p.startButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet<ErrorAlertViewController>() != nullptr; }, 30'000));
  // The script fails on its first call, which is step 1, so the alert names the sequential read.
  EXPECT_EQ(sheet<ErrorAlertViewController>()->contentTextView()->toolTip(), "Sequence read error");
  EXPECT_FALSE(p.isSpeedTesting());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(cellText(1, Page::speed), "NO DATA");
  // The test file was prepared before the tool ran, so a failed run has to remove it too.
  EXPECT_FALSE(std::filesystem::exists(testFile()));
}

}  // namespace
