// The test-mode settings window: its values in user defaults, the presets,
// the eight lists, its reports, and its opening from the speed-test page.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/SelectPackageButton.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/TestModelSettingViewController.h"

namespace {

using Sheet = TestModelSettingViewController;

// Works the settings window by clicks and direct calls, then compares three records of the same
// eight values: the label texts, the stored integers and the captured usage reports. labels() and
// stored() both run in slot order, queue sizes in 0 to 3 and thread counts in 4 to 7, so an index
// means the same value in either. Reports pile up until take() empties them, so a test drains them
// before counting the next step. The last test gives the speed-test page the same defaults and
// follows one choice into the task it builds.
class TestModelSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TestModelSettingWindowController>(new Sheet(defaults, center));
    sheet = window->settings();
    window->showAtCenter();
    // Handles the events queued by the showing, so a test starts from a settled window.
    QApplication::processEvents();
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (int slot = 0; slot < Sheet::kSlots; ++slot) out.push_back(sheet->valueLabel(slot)->text().toStdString());
    return out;
  }
  std::vector<int32_t> stored() const {
    return {defaults.get(DefaultsKeys::queueSizeValue1),     defaults.get(DefaultsKeys::queueSizeValue2),
            defaults.get(DefaultsKeys::queueSizeValue3),     defaults.get(DefaultsKeys::queueSizeValue4),
            defaults.get(DefaultsKeys::workerThreadsValue1), defaults.get(DefaultsKeys::workerThreadsValue2),
            defaults.get(DefaultsKeys::workerThreadsValue3), defaults.get(DefaultsKeys::workerThreadsValue4)};
  }

  // Order matters here: defaults is built from store, and window is declared after everything its
  // sheet was given, so it is destroyed before them.
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  vc::NotificationCenter center;
  vctest::ReportCapture reports;
  std::unique_ptr<TestModelSettingWindowController> window;
  Sheet* sheet = nullptr;
};

TEST_F(TestModelSetting, ShowsTheStoredValuesAtEveryShowing) {
  EXPECT_EQ(labels(), (std::vector<std::string>{"8", "8", "8", "8", "1", "1", "1", "1"}));
  window->hide();
  // Stored while the window is hidden. The label must then read "5", so its text comes from the
  // stored number and not from a matching list entry.
  defaults.set(DefaultsKeys::queueSizeValue1, 5);  // not among the choices
  window->showAtCenter();
  QApplication::processEvents();
  EXPECT_EQ(labels()[0], "5");
}

TEST_F(TestModelSetting, AChoiceIsStoredAtOnceAndReported) {
  sheet->selectButton(2)->click();
  EXPECT_TRUE(sheet->isListViewVisible(2));
  EXPECT_EQ(sheet->listView(2)->height(), 162);
  // pos() is relative to the parent widget, so the point two pixels below the value's background
  // is mapped into sheet coordinates before the two are compared.
  const QPoint under = sheet->bgView(2)->mapTo(sheet, QPoint(0, sheet->bgView(2)->height() + 2));
  EXPECT_EQ(sheet->listView(2)->pos(), under);
  EXPECT_EQ(sheet->listView(2)->width(), sheet->bgView(2)->width());
  // Another value's button closes the open list first.
  sheet->selectButton(6)->click();
  EXPECT_FALSE(sheet->isListViewVisible(2));
  EXPECT_TRUE(sheet->isListViewVisible(6));
  EXPECT_EQ(sheet->listView(6)->height(), 86);
  sheet->selectButton(6)->click();
  EXPECT_FALSE(sheet->isListViewVisible(6));

  sheet->selectButton(2)->click();
  sheet->clickedListViewIndex(sheet->listView(2), 5);  // "32"
  EXPECT_FALSE(sheet->isListViewVisible(2));
  EXPECT_EQ(sheet->valueLabel(2)->text(), "32");
  EXPECT_EQ(stored(), (std::vector<int32_t>{8, 8, 32, 8, 1, 1, 1, 1}));
  // The four button clicks above opened and closed lists without a report; the single one taken
  // here belongs to the choice.
  const std::vector<UsageReport> sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].activity, "Click_SaveSettings");
  const auto json = vctest::ReportCapture::attribute(sent[0]);
  // Slot 2 is the third queue size and arrives as the seq_write entry, as a number and not as the
  // label's text.
  EXPECT_EQ(json["seq_write"][0]["queue_size"], 32);
  EXPECT_EQ(json["rnd_write"][0]["thread_amount"], 1);

  // Picking the stored value again still reports.
  sheet->clickedListViewIndex(sheet->listView(2), 5);
  EXPECT_EQ(reports.take().size(), 1u);
}

TEST_F(TestModelSetting, PresetsSetAllEightValuesAndOkCloses) {
  // Moves slot 7 away from 1. Otherwise the thread counts would already match the preset, and the
  // check could not tell whether it writes them.
  sheet->clickedListViewIndex(sheet->listView(7), 3);  // 4 threads for step 4
  // Drops the report of that choice, so the count of two below covers just the two presets.
  reports.take();
  QTest::mouseClick(sheet->ssdButton(), Qt::LeftButton);
  EXPECT_EQ(stored(), (std::vector<int32_t>{16, 16, 16, 16, 1, 1, 1, 1}));
  EXPECT_EQ(labels(), (std::vector<std::string>{"16", "16", "16", "16", "1", "1", "1", "1"}));
  QTest::mouseClick(sheet->defaultOptionsButton(), Qt::LeftButton);
  EXPECT_EQ(stored(), (std::vector<int32_t>{8, 8, 8, 8, 1, 1, 1, 1}));
  const std::vector<UsageReport> sent = reports.take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(vctest::ReportCapture::attribute(sent[0])["type"], "ssd");
  EXPECT_EQ(vctest::ReportCapture::attribute(sent[1])["type"], "default");
  EXPECT_TRUE(window->isVisible());
  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  // OK has nothing left to save: values are stored and reported when they are picked.
  EXPECT_TRUE(reports.take().empty());
}

TEST_F(TestModelSetting, DefaultOptionsButtonFollowsItsTitle) {
  // The width is the title plus 24, rounded up, and at least 120: 60 gives 84 and so 120, 96 gives
  // exactly 120, 96.3 gives 120.3 and so 121, 130 gives 154.
  EXPECT_EQ(Sheet::defaultOptionsWidth(60), 120);
  EXPECT_EQ(Sheet::defaultOptionsWidth(96), 120);
  EXPECT_EQ(Sheet::defaultOptionsWidth(96.3), 121);
  EXPECT_EQ(Sheet::defaultOptionsWidth(130), 154);
  EXPECT_GE(sheet->defaultOptionsButton()->width(), 120);
  // QRect's right() is the last column inside the button, so a greater x means the two do not
  // overlap.
  EXPECT_GT(sheet->ssdButton()->x(), sheet->defaultOptionsButton()->geometry().right());
}

TEST_F(TestModelSetting, ThePageOpensOneWindowAndItsValuesReachTheTask) {
  SpeedTestEnvironment env;
  env.center = &center;
  env.defaults = &defaults;
  env.diskList = [] { return std::vector<UIDiskEntry>{}; };
  SpeedTestViewController page(env);
  page.show();
  QTest::mouseClick(page.settingsButton(), Qt::LeftButton);
  TestModelSettingWindowController* opened = page.testModelSettingWindowController();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->isVisible());
  opened->settings()->clickedListViewIndex(opened->settings()->listView(0), 2);  // queue size 4 for step 1
  opened->close();
  QTest::mouseClick(page.settingsButton(), Qt::LeftButton);
  // Closing keeps the controller: the second click shows the same window again instead of building
  // another.
  EXPECT_EQ(page.testModelSettingWindowController(), opened);
  EXPECT_TRUE(opened->isVisible());

  UIVolumeEntry volume;
  volume.mountPoint = "/Volumes/X";
  const DiskPerfTaskParam task = SpeedTestModel::makeTaskParam(volume, "1 GB", "1 MB", defaults);
  // The default is 8, so a 4 here can only come from the choice made in the window.
  EXPECT_EQ(task.defaultParam.seqRead.iQueueSize, 4);
}

}  // namespace
