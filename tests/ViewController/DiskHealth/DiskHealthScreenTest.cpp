// The health sheet on macsim's demo machine with the real SMART engine: the
// disk list, the access and support checks with their panels, the values
// and attribute rows against the machine's SMART records, the buttons and
// closing. The two system questions are answered by the test.
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Extension/ColorExtension.h"
#include "Kit/Layer.h"
#include "Kit/ManualScheduler.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/UserDefaults.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "View/QxzTableView.h"
#include "View/StaticTextViews.h"
#include "View/SystemCloseButton.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthLoadingView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthNotSupportView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableView.h"
#include "support/MacsimMachine.h"

namespace {

using namespace vctest;

// Milliseconds, as an upper limit: each wait returns as soon as its condition holds, so a passing
// test seldom comes near it.
constexpr int kWait = 20000;

// Each test opens a sheet on the simulated machine, steers the system answers through the atomic
// flags, and then follows the sheet by its usage reports, its posts and the machine's record of
// tool calls.
class DiskHealthScreen : public ::testing::Test {
 protected:
  // The presenter is built on the defaults and these on the store, so the three members must stay
  // declared in that order.
  DiskHealthScreen() : store(nullptr), defaults(store), presenter(defaults) {
    // Names are collected in order of arrival; a test clears the list just before the step whose
    // posts it wants to count.
    token = center.addObserver("", [this](const vc::Notification& n) { posts.push_back(n.name); });
    // The side bar's order: external disks first.
    vc::MainThreadWatch::Allowance preparing;  // the machine's records, read by the test itself
    // Two passes, externals and then internals, put the external disks first while each group
    // keeps the order in which the machine lists it.
    for (const UIDiskEntry& d : DeviceModule().GetAllDiskInfoResume())
      if (d.isExternal) disks.push_back(d);
    for (const UIDiskEntry& d : DeviceModule().GetAllDiskInfoResume())
      if (!d.isExternal) disks.push_back(d);
  }

  // Called on whichever thread the sheet asks from, hence the atomic counters. A call on the main
  // thread is counted separately, so a test can prove that slow questions stay off it.
  void tally(std::atomic<int>& calls) {
    ++calls;
    if (vc::MainThreadWatch::onMainThread()) ++onMainThread;
  }

  // The closures capture the fixture and the environment points at its members, so a sheet must
  // not outlive the fixture.
  DiskHealthEnvironment env() {
    DiskHealthEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.scheduler = &scheduler;
    e.sidebarDisks = [this] { return disks; };
    e.runningOSVolume = [] { return std::optional<std::string>("disk1s1"); };
    // The flag is read when the question is asked, so a test can change the answer while the sheet
    // is open. Each full check of an external disk asks this and the driver question, two tallies
    // in all.
    e.checkSIPStatus = [this](const std::string&) {
      tally(questions);
      return sip.load();
    };
    e.checkATASmartDriverIsRunning = [this] {
      tally(questions);
      return driver.load();
    };
    // Installing reports success even if the driver stays down. The sheet therefore has to ask for
    // the driver's state again and cannot rely on this result.
    e.installATASmartDriver = [this] {
      tally(installs);
      driver = driverComesUp.load();
      return true;
    };
    e.loadATASmartDriver = [this] { tally(loads); };
    e.showSettingGuide1 = [this] { ++guide1; };
    e.showSettingGuide2 = [this] { ++guide2; };
    return e;
  }

  // The sheet as the main window opens it, for `disk` when given; it is
  // shown and has read its disk list.
  DiskHealthViewController* open(const std::optional<std::string>& disk = std::nullopt) {
    // Choosing a disk before showing the sheet starts one check or load, and the list starts
    // another once it is read. That is why tests that open with a disk wait for two answers or
    // four questions.
    sheet = std::make_unique<DiskHealthViewController>(env());
    if (disk) sheet->setCurrentDiskEntry(entry(*disk));
    sheet->show();
    // This waits for the disk list and no further; the SMART answer may still be under way, so
    // tests wait for it with shown().
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->diskEntries().empty(); }, kWait));
    return sheet.get();
  }

  // An unknown id marks the test as failed and hands back an empty entry, so the caller can run on
  // to its end.
  UIDiskEntry entry(const std::string& id) const {
    for (const UIDiskEntry& d : disks)
      if (d.diskIdentifier == id) return d;
    ADD_FAILURE() << id;
    return {};
  }

  // The record is fetched from the machine on each call, so it reflects a preset made just before.
  // An unknown id gives an empty value.
  nlohmann::json smart(const std::string& id) const {
    const nlohmann::json m = machine.machine();
    for (const auto& d : m["disks"])
      if (d["id"] == id) return d["smart"];
    return {};
  }

  // Counts the smartctl runs that read the full data. The quotes around -a in the dumped arguments
  // keep a longer option that merely begins with those letters from matching.
  int smartReads() const {
    int n = 0;
    for (const auto& c : machine.calls())
      if (c["tool"] == "smartctl" && c["argv"].dump().find("\"-a\"") != std::string::npos) ++n;
    return n;
  }

  // The assertion leaves this helper only; the calling test goes on, though it is marked as
  // failed.
  void preset(const std::string& disk, const std::string& kind) {
    ASSERT_TRUE(machine.macsim({"smart", disk, kind}).ok());
  }

  // The sheet's usage reports so far, in order.
  const std::vector<std::string>& log() {
    // Newly captured reports are appended to log_, so the list covers the whole test and shown()
    // can count in it however often activities() has been called.
    for (const UsageReport& r : reports.take())
      if (r.page == "DiskHealth") log_.push_back(r.activity);
    return log_;
  }
  // The reports since the last call.
  std::vector<std::string> activities() {
    // Brings log_ up to date first, then cuts out what lies beyond the mark. With 5 entries and
    // the mark at 3 it returns the last two and moves the mark to 5. Calling it for its effect
    // alone skips what was sent so far.
    log();
    std::vector<std::string> out(log_.begin() + long(mark_), log_.end());
    mark_ = log_.size();
    return out;
  }

  // Waits until `answers` SMART answers have been shown (each display sends
  // one result report) and the loading panel is gone.
  bool shown(int answers) {
    // The number is a total since the test began, not since the last call: after shown(2), the
    // next load needs shown(3). The panel and the button are checked as well, because the report
    // alone does not show that loading has ended.
    return QTest::qWaitFor([&] {
      return count(log(), "Result_LoadDiskInfo") >= answers && !sheet->isLoadingViewAdded() &&
             sheet->refreshButton()->isEnabled();
    }, kWait);
  }

  // Several rounds, since handling one queued event can post another. It does not wait for the
  // worker.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  static int count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }

  // The machine comes first, so it exists before the constructor reads the disks from it, and it
  // is destroyed after the members that follow.
  MacsimMachine machine;
  ReportCapture reports;
  vc::UserDefaults store;
  Defaults defaults;
  SheetPresenter presenter;
  vc::NotificationCenter center;
  vc::ObserverToken token;
  vc::kit::ManualScheduler scheduler;
  std::vector<std::string> posts;
  std::vector<UIDiskEntry> disks;
  std::vector<std::string> log_;
  // The index in log_ up to which activities() has already handed out reports.
  size_t mark_ = 0;
  // The checks, the install and the loads are asked on the sheet's worker.
  std::atomic<bool> sip = true, driver = true, driverComesUp = true;
  // onMainThread stays 0 as long as the questions, installs and loads run on the worker.
  std::atomic<int> questions = 0, installs = 0, loads = 0, onMainThread = 0;
  // Plain integers, unlike the counters above: the guide callbacks are not tallied by thread.
  int guide1 = 0, guide2 = 0;
  // Declared last and so destroyed first, while the centre, presenter and scheduler it points to
  // are still alive.
  std::unique_ptr<DiskHealthViewController> sheet;
};

TEST_F(DiskHealthScreen, TheListKeepsTheDisksWithSmartAndTheFirstExternalOneAsksForAccess) {
  driver = false;
  // No disk is chosen, so the sheet starts with the first one in its list, the external disk2.
  // With the driver down, its check ends in the access panel.
  DiskHealthViewController* s = open();
  // disk3 has no SMART record: left out, the order kept.
  ASSERT_EQ(s->diskEntries().size(), 2u);
  EXPECT_EQ(s->diskEntries()[0].diskIdentifier, "disk2");
  EXPECT_EQ(s->diskEntries()[1].diskIdentifier, "disk0");
  EXPECT_EQ(s->diskListDataSourceArray(),
            QStringList({s->getCurrentDiskLabelValue(entry("disk2")), s->getCurrentDiskLabelValue(entry("disk0"))}));

  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isCheckAccessViewAdded(); }, kWait));
  // Protection does not block the extension here, so step 1 needs no guide and only the driver
  // step is open.
  EXPECT_FALSE(s->checkAccessView()->followGuideButton()->isEnabled());
  EXPECT_TRUE(s->checkAccessView()->penddingButton()->isEnabled());
  EXPECT_TRUE(s->statusBgImageView()->isHidden());
  // The panel covers the lower area exactly, and the status picture is hidden with it.
  EXPECT_EQ(s->checkAccessView()->geometry(), s->bottomBgView()->geometry());
  EXPECT_TRUE(s->checkAccessView()->isVisible());
  // No data is read, and the label keeps its text: only a choice sets it.
  EXPECT_EQ(smartReads(), 0);
  EXPECT_TRUE(s->currentDiskLabel()->toolTip().isEmpty());

  // "Pendding" with a driver that comes up: the panel goes, the disk is read.
  QTest::mouseClick(s->checkAccessView()->penddingButton(), Qt::LeftButton);
  EXPECT_FALSE(s->checkAccessView()->penddingButton()->isEnabled());  // while the worker installs
  // A driver that comes up is loaded twice and reported twice; in the next test, where it stays
  // down, there is one load and one report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 2; }, kWait));
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(onMainThread, 0);  // install, loads and checks all ran on the worker
  EXPECT_FALSE(s->checkAccessView()->penddingButton()->isEnabled());
  // The first check ended in the panel without a read, so this is the first answer of the test.
  ASSERT_TRUE(shown(1));
  EXPECT_FALSE(s->isCheckAccessViewAdded());
  EXPECT_FALSE(s->statusBgImageView()->isHidden());
  EXPECT_EQ(s->currentStatusLabel()->toolTip(), "Good");
  EXPECT_EQ(count(activities(), "Result_Start_DiskHealthBGS"), 2);
  // A second later the main window is told to read its disks again.
  posts.clear();
  // The delay runs on the manual scheduler; the post cannot come before this line, so clearing the
  // list just above loses nothing.
  scheduler.advance(vc::kit::Ms(DiskHealthViewController::kDiskChangedDelayMs));
  EXPECT_EQ(std::count(posts.begin(), posts.end(), NotificationName::diskChanged), 1);
}

TEST_F(DiskHealthScreen, PenddingWithADriverThatStaysDownOpensTheSecondGuide) {
  // With both flags false the install succeeds but leaves the driver down.
  driver = false;
  driverComesUp = false;
  DiskHealthViewController* s = open("disk2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isCheckAccessViewAdded(); }, kWait));
  // Drops the reports made while opening, so the counts below belong to the click.
  activities();
  QTest::mouseClick(s->checkAccessView()->penddingButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return guide2 == 1; }, kWait));
  EXPECT_EQ(loads, 1);
  settle();
  EXPECT_TRUE(s->isCheckAccessViewAdded());
  // The button is enabled again, so the step can be tried once more after following the guide.
  EXPECT_TRUE(s->checkAccessView()->penddingButton()->isEnabled());
  const auto sent = activities();
  EXPECT_EQ(count(sent, "Result_Start_DiskHealthBGS"), 1);
  EXPECT_EQ(count(sent, "Click_EnableExtention_Refer"), 1);

  // Step 1's guide, when protection blocks the extension.
  sip = false;
  // Choosing the same disk again repeats the checks, now with protection in the way.
  s->setCurrentDiskEntry(entry("disk2"));
  // The panel is already up from the first check, so its presence would prove nothing; the change
  // of the button is what shows the new answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->checkAccessView()->followGuideButton()->isEnabled(); }, kWait));
  // The driver step is closed while step 1 is still to be done: one of the two buttons is enabled
  // at a time.
  EXPECT_FALSE(s->checkAccessView()->penddingButton()->isEnabled());
  QTest::mouseClick(s->checkAccessView()->followGuideButton(), Qt::LeftButton);
  EXPECT_EQ(guide1, 1);
  EXPECT_EQ(count(activities(), "Click_DisableSIP_Refer"), 1);
  EXPECT_EQ(smartReads(), 0);
}

TEST_F(DiskHealthScreen, AnInternalDiskIsReadWithoutQuestionsAndTakesThePanelAway) {
  sip = false;
  DiskHealthViewController* s = open("disk2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isCheckAccessViewAdded(); }, kWait));
  // The choice's and the list's checks of disk2 (two questions each) are over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return questions == 4; }, kWait));
  // Reset after all four questions have come in. A late check of disk2 would otherwise be counted
  // against the internal disk.
  questions = 0;
  s->setCurrentDiskEntry(entry("disk0"));
  EXPECT_EQ(questions, 0);
  ASSERT_TRUE(shown(1));
  settle();
  EXPECT_FALSE(s->isCheckAccessViewAdded());
  EXPECT_FALSE(s->statusBgImageView()->isHidden());
  EXPECT_EQ(s->currentDiskLabel()->toolTip(), s->getCurrentDiskLabelValue(entry("disk0")));
  // The NVMe totals are its data units (512,000 bytes each), never its command counts.
  const nlohmann::json record = smart("disk0");
  // Pins the demo record, so that a change to it fails here and not in the texts below. 62,786,553
  // units of 512,000 bytes are 32,146,715,136,000 bytes, shown as 32.15 TB; 107,103,479 units give
  // 54,836,981,248,000, shown as 54.84 TB.
  ASSERT_EQ(record["dataUnitsWritten"].get<int64_t>(), 62786553);
  ASSERT_EQ(record["dataUnitsRead"].get<int64_t>(), 107103479);
  EXPECT_EQ(s->bottomRightLabel(4)->text(), "32.15 TB");
  EXPECT_EQ(s->bottomRightLabel(5)->text(), "54.84 TB");
}

TEST_F(DiskHealthScreen, TheValuesAndRowsAreTheMachinesSmartRecord) {
  DiskHealthViewController* s = open("disk2");
  ASSERT_TRUE(shown(2));  // the choice's load and the list's
  const nlohmann::json record = smart("disk2");
  EXPECT_EQ(s->currentStatusLabel()->toolTip(), "Good");
  // The character 0x2103 is the degree Celsius sign as a single character.
  EXPECT_EQ(s->currentTempratureLabel()->text(), QString::number(record["temperature"].get<int>()) + QChar(0x2103));
  EXPECT_EQ(s->tempratureTypeLabel()->toolTip(), "Normal");
  EXPECT_EQ(s->bottomRightLabel(1)->text(), QString::number(record["powerOnHours"].get<int>()));
  EXPECT_EQ(s->bottomRightLabel(2)->text(), QString::number(record["powerCycles"].get<int>()));
  // This disk shows no value here, and the placeholder must say so instead of a zero.
  EXPECT_EQ(s->bottomRightLabel(3)->text(), "--");
  EXPECT_EQ(s->bottomRightLabel(6)->text(), QString::fromStdString(record["firmware"].get<std::string>()));
  EXPECT_EQ(s->bottomRightLabel(7)->toolTip(), QString::fromStdString(record["serial"].get<std::string>()));

  const nlohmann::json& attributes = record["attributes"];
  DiskHealthTableView* table = s->tableView();
  // The loop uses the row number as an index into the record, so differing counts have to stop the
  // test first.
  ASSERT_EQ(table->numberOfRows(), int(attributes.size()));
  for (int i = 0; i < table->numberOfRows(); ++i) {
    const nlohmann::json& a = attributes[size_t(i)];
    DiskHealthTableRowView* row = table->rowView(i);
    // The record holds the id as a number and the row shows it in hexadecimal, so the expected
    // text goes through the same conversion.
    EXPECT_EQ(row->idLabel()->toolTip(), DiskHealthTableRowView::intToHex(a["id"].get<int>()));
    EXPECT_EQ(row->attributeLabel()->toolTip(), QString::fromStdString(a["name"].get<std::string>()));
    EXPECT_EQ(row->currentLabel()->toolTip(), QString::number(a["value"].get<int>()));
    EXPECT_EQ(row->thresholdLabel()->toolTip(), QString::number(a["thresh"].get<int>()));
    EXPECT_EQ(row->dotColor(), colorWithHex(QString::fromLatin1(DiskHealthTableRowView::greenHex)));
    // Rows alternate by index: 0, 2, 4 take the darker shade and 1, 3, 5 the lighter one.
    EXPECT_EQ(row->layer().backgroundColor(), colorWithHex(i % 2 == 0 ? "#E9F1F2" : "#F3F9FA")) << i;
  }

  // Loading the same disk again reports the choice only once.
  settle();
  // Opening made two loads of disk2 but one choice, so there are two results and one selection
  // report.
  const auto first = activities();
  EXPECT_EQ(count(first, "Click_SelectDisk"), 1);
  EXPECT_EQ(count(first, "Result_LoadDiskInfo"), 2);
  // The disk is already the current one: it is loaded again, with its own start and result, but
  // not reported as a new selection.
  s->setCurrentDiskEntry(entry("disk2"));
  ASSERT_TRUE(shown(3));
  const auto again = activities();
  EXPECT_EQ(count(again, "Click_SelectDisk"), 0);
  EXPECT_EQ(count(again, "Result_LoadDiskInfo"), 1);
  EXPECT_EQ(count(again, "Info_DiskHealthStart"), 1);
}

// Health and temperature are judged apart: a failing disk can have a normal temperature, and a hot
// one can still be good.
TEST_F(DiskHealthScreen, EachKindOfDiskShowsItsVerdicts) {
  struct Case {
    const char* disk;
    const char* preset;
    const char* status;
    const char* statusHex;
    const char* temperature;
    const char* temperatureHex;
  };
  const Case cases[] = {{"disk2", "failing", "Bad", "#FF5327", "Normal", "#308FFF"},
                        {"disk2", "hot", "Good", "#2DBD8B", "Warning", "#FF5327"},
                        {"disk0", "healthy", "Good", "#2DBD8B", "Normal", "#308FFF"},
                        {"disk0", "failing", "Bad", "#FF5327", "Normal", "#308FFF"}};
  DiskHealthViewController* s = open();
  // shown() counts from the start of the test, so the number goes up by one with each case.
  int answers = 1;  // the first listed disk's
  ASSERT_TRUE(shown(answers));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disk) + " " + c.preset);
    // The preset has to be in place before the disk is chosen, because the choice starts the read.
    preset(c.disk, c.preset);
    s->setCurrentDiskEntry(entry(c.disk));
    ASSERT_TRUE(shown(++answers));
    const nlohmann::json record = smart(c.disk);
    EXPECT_EQ(s->currentStatusLabel()->toolTip(), c.status);
    EXPECT_EQ(s->currentStatusLabel()->customTextColor(), colorWithHex(c.statusHex));
    EXPECT_EQ(s->tempratureTypeLabel()->toolTip(), c.temperature);
    EXPECT_EQ(s->currentTempratureLabel()->palette().color(QPalette::WindowText), colorWithHex(c.temperatureHex));
    EXPECT_EQ(s->currentTempratureLabel()->text(), QString::number(record["temperature"].get<int>()) + QChar(0x2103));
    if (record["protocol"] == "NVMe") {
      // The spare left after wear; the host totals are shown.
      const int life = record["availableSpare"].get<int>() - record["percentageUsed"].get<int>();
      // For example, a spare of 100 with 3 percent used gives "97%", while a spare of 10 with 95
      // used gives -85 and so the placeholder.
      EXPECT_EQ(s->statusPrecentLabel()->text(), life > 0 ? QString::number(life) + "%" : QString("--"));
      EXPECT_NE(s->bottomRightLabel(4)->text(), "--");
      EXPECT_EQ(s->tableView()->numberOfRows(), 15);
    } else {
      EXPECT_EQ(s->statusPrecentLabel()->text(), "--");
      EXPECT_EQ(s->bottomRightLabel(4)->text(), "--");
    }
    if (std::string(c.preset) == "failing" && record["protocol"] == "ATA") {
      // The attribute at its threshold: red dot and red texts.
      bool red = false;
      // The row is looked up by its attribute name. If it is missing, red stays false and the test
      // fails instead of passing unchecked.
      for (int i = 0; i < s->tableView()->numberOfRows(); ++i) {
        DiskHealthTableRowView* row = s->tableView()->rowView(i);
        if (row->attributeLabel()->toolTip() == "Reallocated_Sector_Ct")
          red = row->dotColor() == colorWithHex(DiskHealthTableRowView::redHex) &&
                row->currentLabel()->customTextColor() == colorWithHex(DiskHealthTableRowView::redHex);
      }
      EXPECT_TRUE(red);
    }
    // Puts the record back, so that a later case for the same disk is not judged by this one's
    // fault.
    preset(c.disk, "healthy");
  }
}

TEST_F(DiskHealthScreen, ADiskWithoutSmartShowsTheNotSupportedPanelAndKeepsTheRows) {
  DiskHealthViewController* s = open("disk0");
  ASSERT_TRUE(shown(2));
  // A copy, so that the comparison at the end does not follow changes in the sheet.
  const auto rows = s->diskHealthAttributeEntries();
  ASSERT_FALSE(rows.empty());
  preset("disk0", "none");
  // Taken after the two opening loads; the count must stay the same, which shows that the support
  // check stops before the data is read.
  const int reads = smartReads();
  s->setCurrentDiskEntry(entry("disk0"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isDiskHealthNotSupportViewAdded(); }, kWait));
  DiskHealthNotSupportView* panel = s->diskHealthNotSupportView();
  EXPECT_TRUE(panel->isVisible());
  // Below the disk picker, across the whole sheet.
  EXPECT_EQ(panel->geometry().top(), s->topBgView()->geometry().bottom() + 1);
  EXPECT_EQ(panel->geometry().width(), s->width());
  EXPECT_EQ(panel->geometry().bottom(), s->height() - 1);
  settle();
  EXPECT_EQ(smartReads(), reads);
  // The rows of the last good read stay in the sheet behind the panel.
  EXPECT_EQ(s->diskHealthAttributeEntries().size(), rows.size());

  // The disk answers again: the panel goes and the data is read.
  preset("disk0", "healthy");
  s->setCurrentDiskEntry(entry("disk0"));
  // The unsupported attempt gave no result report, so the total moves from 2 straight to 3.
  ASSERT_TRUE(shown(3));
  EXPECT_FALSE(s->isDiskHealthNotSupportViewAdded());
}

TEST_F(DiskHealthScreen, PanelsLieDirectlyAboveTheLowerAreaAndTheLoadingPanelIsNeverAddedTwice) {
  sip = false;
  DiskHealthViewController* s = open("disk2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isCheckAccessViewAdded(); }, kWait));
  // The second call must find the panel already there; a second panel would show in the child
  // count below.
  s->startLoadingAnimation();
  s->startLoadingAnimation();
  settle();
  // Qt keeps sibling widgets in stacking order in the child list, so a higher index lies further
  // up.
  const QObjectList children = s->children();
  const auto at = [&](QObject* o) { return children.indexOf(o); };
  EXPECT_EQ(children.count(s->diskHealthLoadingView()), 1);
  // The later panel lies on the lower area, under the earlier one.
  EXPECT_EQ(at(s->diskHealthLoadingView()), at(s->bottomBgView()) + 1);
  EXPECT_EQ(at(s->checkAccessView()), at(s->bottomBgView()) + 2);
  EXPECT_TRUE(s->diskHealthLoadingView()->loadingAnimationView()->isPlaying());
  EXPECT_FALSE(s->refreshButton()->isEnabled());
  s->stopLoadingAnimation();
  settle();
  EXPECT_FALSE(s->isLoadingViewAdded());
  EXPECT_TRUE(s->refreshButton()->isEnabled());
  // A stop without a panel only enables the button again.
  s->stopLoadingAnimation();
  settle();
  EXPECT_TRUE(s->refreshButton()->isEnabled());
}

TEST_F(DiskHealthScreen, TheDiskListOpensUnderThePickerAndAChoiceShowsThatDisk) {
  // The external disk then stops at the access panel without a read, so the single answer awaited
  // at the end comes from the choice in the list.
  driver = false;
  DiskHealthViewController* s = open();
  ContentListView* list = s->diskListView();
  QTest::mouseClick(s->verticalArrowButton(), Qt::LeftButton);
  ASSERT_TRUE(s->isDiskListViewVisible());
  EXPECT_TRUE(list->isVisible());
  const QRect anchor = s->topBgView()->geometry();
  // The list starts 2 pixels below the picker and has its width. Two rows of 38 and 10 more make a
  // height of 86.
  EXPECT_EQ(list->geometry(), QRect(anchor.x(), anchor.bottom() + 1 + 2, anchor.width(), 2 * 38 + 10));
  QTest::mouseClick(s->verticalArrowButton(), Qt::LeftButton);
  EXPECT_FALSE(s->isDiskListViewVisible());
  EXPECT_FALSE(list->isVisible());

  // A click elsewhere on the sheet closes it.
  QTest::mouseClick(s->verticalArrowButton(), Qt::LeftButton);
  // The point lies 5 pixels in from the lower left corner, well away from the open list.
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, s->height() - 5));
  EXPECT_FALSE(s->isDiskListViewVisible());

  // Choosing the second row shows the internal disk.
  QTest::mouseClick(s->verticalArrowButton(), Qt::LeftButton);
  QxzTableView* rows = list->tableView();
  const QRect second = rows->visualRect(rows->model()->index(1, 0));
  // An item view takes its clicks on the viewport, and visualRect gives the row in the viewport's
  // coordinates, so the centre can be used as it is.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_FALSE(s->isDiskListViewVisible());
  // The optional is checked before the next line reads through it.
  ASSERT_TRUE(s->currentDiskEntry());
  EXPECT_EQ(s->currentDiskEntry()->diskIdentifier, "disk0");
  EXPECT_EQ(s->currentDiskLabel()->toolTip(), s->diskListDataSourceArray()[1]);
  ASSERT_TRUE(shown(1));
  EXPECT_EQ(s->currentStatusLabel()->toolTip(), "Good");
}

TEST_F(DiskHealthScreen, RefreshReadsTheDiskAgainWithoutChecks) {
  DiskHealthViewController* s = open("disk0");
  ASSERT_TRUE(shown(2));
  // Both are reset once the opening loads are over, so what follows counts the refresh alone.
  activities();
  questions = 0;
  QTest::mouseClick(s->refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->isLoadingViewAdded(); }, kWait));
  EXPECT_FALSE(s->refreshButton()->isEnabled());
  ASSERT_TRUE(shown(3));
  // Unlike a new choice, a refresh asks neither system question and sends no selection report.
  EXPECT_EQ(questions, 0);
  const auto sent = activities();
  EXPECT_EQ(count(sent, "Click_Refresh"), 1);
  EXPECT_EQ(count(sent, "Click_SelectDisk"), 0);
  EXPECT_EQ(count(sent, "Result_LoadDiskInfo"), 1);
}

TEST_F(DiskHealthScreen, ClosingDismissesTheSheetAndAsksForTheDisksAgain) {
  // Built here and not through open(), because the presenter has to show it and so be the one to
  // dismiss it.
  sheet = std::make_unique<DiskHealthViewController>(env());
  DiskHealthViewController* s = sheet.get();
  presenter.present(s, nullptr);
  sheet.release();  // the presenter's now: it goes once dismissed
  ASSERT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  // The raw pointer dangles once the sheet is deleted; this one turns null and can be asked until
  // then and after.
  QPointer<DiskHealthViewController> alive(s);
  posts.clear();
  QTest::mouseClick(s->systemCloseButton(), Qt::LeftButton);
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  // The post comes with the click itself: the scheduler is not advanced, unlike after a driver
  // install.
  EXPECT_EQ(std::count(posts.begin(), posts.end(), NotificationName::diskChanged), 1);
  // Dismissing hides the sheet at once, but its deletion may need the event loop, so it is waited
  // for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWait));
}

TEST_F(DiskHealthScreen, ALanguageChangeRetitlesTheSheetAndItsPanelsShownOrNot) {
  DiskHealthViewController* s = open("disk0");
  ASSERT_TRUE(shown(2));
  defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("de"));
  // Posted to the shared default centre and not to the fixture's own, with the language stored
  // beforehand for the texts to be looked up in.
  vc::NotificationCenter::defaultCenter().post(NotificationName::languageChanged);
  settle();
  EXPECT_EQ(s->titleLabel()->text(), QString::fromUtf8("Festplattenzustand"));
  EXPECT_EQ(s->bottomLeftLabel(1)->toolTip(), QString::fromUtf8("Betriebsstunden"));
  // The panels that are not shown take the new texts too.
  EXPECT_FALSE(s->isCheckAccessViewAdded());
  // Had these panels kept their old texts while hidden, they would appear in the former language
  // when next shown.
  EXPECT_EQ(s->checkAccessView()->penddingButton()->customTitle(), QString::fromUtf8("Ausstehend"));
  EXPECT_EQ(s->checkAccessView()->stepLabel1()->text(), QString::fromUtf8("Schritt 1"));
  DiskHealthNotSupportView* panel = s->diskHealthNotSupportView();
  EXPECT_EQ(panel->descTextView()->string(),
            QString::fromUtf8("Für diese Festplatte können keine Hardwaredaten zu den Zustandswerten gelesen werden"));
  // The values shown stay; their colours are the styling pass's again.
  EXPECT_EQ(s->currentStatusLabel()->toolTip(), "Good");
}

}  // namespace
