// A clone through the clone container on a macsim demo machine, driven as a
// person would: the USB stick picked as source and the portable SSD as
// target, confirmed, cloned by the real task module to the end and the
// success step; stopped in the middle; failing in the disk tool. The device
// monitor is paused from the confirmation until the last step's button.
#include <QCheckBox>
#include <QLabel>

#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "CloneTestSupport.h"
#include "FuncLayer/LibDiskClone/CloneOperation.h"
#include "Tools/MessageInfo.h"
#include "View/BorderButton.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskFailedViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskSuccessViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloningDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneContainerViewController.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "View/DiskStorageView.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceLayout.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;
using Step = CloneDiskStepType;

class CloneRun : public CloneFixture {
 protected:
  void SetUp() override {
    container = new CloneContainerViewController(env(), &window);
    container->setGeometry(0, 0, 940, 720);
    container->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete container; }

  CloneDiskViewController* setUp() const { return container->cloneDiskVC(); }
  void pick(ClickSource slot, const std::string& id) {
    center.post(NotificationName::selectedDisk, {{UserInfoKey::clickSourceKey, slot}, {UserInfoKey::diskEntryKey, disk(id)}});
    QApplication::processEvents();
  }
  // Picks the stick and the SSD, presses Start and answers Yes.
  void startStickOntoSsd() {
    pick(ClickSource::cloneDiskSouece, "disk3");
    pick(ClickSource::cloneDiskDestination, "disk2");
    ASSERT_TRUE(setUp()->startButton()->isEnabled());
    click(setUp()->startButton());
    ASSERT_NE(setUp()->alertSheet(), nullptr);
    click(setUp()->alertSheet()->sureButton());
    ASSERT_TRUE(waitFor([&] { return container->currentViewControllerIndex() == int(Step::cloningDiskVC); }));
  }
  bool endsOn(Step step) {
    return waitFor([&] { return container->currentViewControllerIndex() == int(step); }, 180000);
  }

  CloneContainerViewController* container = nullptr;
};

TEST_F(CloneRun, AConfirmedCloneRunsToTheSuccessStepAndDoneGoesBackEmpty) {
  startStickOntoSsd();
  CloningDiskViewController* cloning = container->cloningDiskVC();
  EXPECT_TRUE(device->IsDevMonitorPaused());
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "Disk Clone");
  EXPECT_EQ(cloning->subTitleLabel()->text(), "Cloning USB Flash Disk (67.11 MB) to USB3.0 Portable SSD (402.65 MB)");
  EXPECT_TRUE(cloning->tipsBgView()->isHidden()) << "the tip is for a system clone";
  click(cloning->shutDownButton());
  EXPECT_TRUE(defaults.get(DefaultsKeys::shutDownAfterCloneProcessCompleted));

  ASSERT_TRUE(endsOn(Step::cloneDiskSuccessVC));
  EXPECT_EQ(cloning->progressView()->progress(), 1.0);
  EXPECT_EQ(cloning->precentLabel()->text(), "100%");
  CloneDiskSuccessViewController* success = container->cloneDiskSuccessVC();
  ASSERT_TRUE(waitFor([&] { return !defaults.get(DefaultsKeys::isTasking); }));
  EXPECT_EQ(success->iconName(), "icon_external_successful");
  EXPECT_EQ(success->messageTextView()->string(),
            "We have successfully cloned the container 'USB Flash Disk' to 'USB3.0 Portable SSD'");
  EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "");
  EXPECT_FALSE(tasks.DiskIsBusy("disk2"));
  ASSERT_TRUE(waitFor([&] { return countdowns == 1; })) << "the shutdown box was ticked";

  // The target now holds the stick's layout: one partition, as the disk tool reads it back.
  const auto probe = machine.probe("disk2s1");
  EXPECT_EQ(probe.count("TYPE") ? probe.at("TYPE") : "", machine.probe("disk3s1").at("TYPE"));

  takePosts();
  device->PauseDevMonitor2();  // as the start left it; the task may have resumed it meanwhile
  click(success->doneButton());
  EXPECT_FALSE(device->IsDevMonitorPaused());
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::cloneDiskVC));
  ASSERT_TRUE(waitFor([&] { return !setUp()->leftDiskEntry(); }));
  const auto after = takePosts();
  const std::vector<std::string> expected = {NotificationName::diskCloneJumpVC, NotificationName::diskChanged,
                                             NotificationName::sideBarRemoveMaskView,
                                             NotificationName::removeSelectedDisk};
  std::vector<std::string> seen;
  for (const std::string& name : after)
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) seen.push_back(name);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(defaults.get(DefaultsKeys::cloneModuleTaskId), 0u);
}

// The portable SSD (EFI, FAT32, exFAT, then NTFS) cloned onto the larger USB
// Flash Drive: the clone gives the last partition 200 MiB more than on the
// SSD. The target's disk page shows the NTFS volume as large as the
// partition it lies in, and so does that volume's page: the volume grew
// with its partition, or, where it cannot grow, the partition kept the
// volume's size. No part of the disk is left unusable behind a volume: the
// pages show the file system's whole clusters, so the size shown lies within
// a cluster (at most 64 KiB) below the partition's.
TEST_F(CloneRun, TheTargetsPagesShowItsNtfsVolumeAsLargeAsItsPartition) {
  const std::string target = machine.diskNamed("USB Flash Drive");
  pick(ClickSource::cloneDiskSouece, "disk2");
  pick(ClickSource::cloneDiskDestination, target);
  click(setUp()->startButton());
  ASSERT_NE(setUp()->alertSheet(), nullptr);
  click(setUp()->alertSheet()->sureButton());
  ASSERT_TRUE(endsOn(Step::cloneDiskSuccessVC));
  ASSERT_TRUE(waitFor([&] { return !defaults.get(DefaultsKeys::isTasking); }));

  std::vector<UIDiskEntry> records;
  {
    vc::MainThreadWatch::Allowance reading;  // the machine after the clone, read by the test itself
    records = device->GetAllDiskInfoResume();
  }
  std::shared_ptr<const UIDiskEntry> disk;
  std::shared_ptr<const UIVolumeEntry> ntfs;
  for (const UIDiskEntry& d : records) {
    if (d.diskIdentifier != target) continue;
    disk = std::make_shared<const UIDiskEntry>(d);
    for (const UIVolumeEntry& v : d.pArrVolume)
      if (v.volumeName == "Windows Data") ntfs = std::make_shared<const UIVolumeEntry>(v);
  }
  ASSERT_TRUE(disk && ntfs);
  const auto partition = machine.window("/dev/" + ntfs->diskIdentifier.value_or(""));
  ASSERT_TRUE(partition);
  const auto partitionSize = [&](const QString& shown) {
    const auto end = static_cast<int64_t>(partition->length);
    for (int64_t bytes = end - (64 << 10); bytes <= end; bytes += 512)
      if (EntranceLayout::sizeText(bytes) == shown) return true;
    return false;
  };

  vc::kit::ManualScheduler scheduler;
  vc::kit::Storyboard storyboard;
  DiskFunctionEnvironment pageEnv;
  pageEnv.center = &center;
  pageEnv.defaults = &defaults;
  pageEnv.presenter = &presenter;
  pageEnv.storyboard = &storyboard;
  pageEnv.scheduler = &scheduler;
  DiskFunctionContainerViewController diskPage(disk, DiskType::disk, pageEnv);
  diskPage.show();
  scheduler.runDue();
  QString tileSize;
  for (QObject* o : diskPage.diskFunctionEntranceVC()->documentView()->children())
    if (auto* tile = qobject_cast<DiskStorageView*>(o); tile && tile->containerNameLabel()->text() == "Windows Data")
      tileSize = tile->storageLabel()->text();
  EXPECT_TRUE(partitionSize(tileSize)) << tileSize.toStdString() << " for " << partition->length << " bytes";
  DiskFunctionContainerViewController volumePage(ntfs, DiskType::volume, pageEnv);
  volumePage.show();
  scheduler.runDue();
  const QString capacity = volumePage.diskFunctionEntranceVC()->diskCapacityLabel()->text();
  EXPECT_TRUE(partitionSize(capacity)) << capacity.toStdString() << " for " << partition->length << " bytes";
}

TEST_F(CloneRun, AbortYesStopsTheCloneAndEndsOnTheFailureStep) {
  startStickOntoSsd();
  CloningDiskViewController* cloning = container->cloningDiskVC();
  click(cloning->abortButton());
  ASSERT_NE(cloning->alertSheet(), nullptr);
  click(cloning->alertSheet()->cancelButton());
  QApplication::processEvents();
  EXPECT_EQ(presenter.showingCount(), 0);
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::cloningDiskVC)) << "No lets it run on";

  click(cloning->abortButton());
  ASSERT_NE(cloning->alertSheet(), nullptr);
  click(cloning->alertSheet()->sureButton());
  const bool covered = cloning->taskStopAnimationView()->parentWidget() == cloning->abortButton();
  const bool ended = container->currentViewControllerIndex() != int(Step::cloningDiskVC);
  EXPECT_TRUE(covered || ended) << "the overlay covers Abort while the task stops";
  ASSERT_TRUE(endsOn(Step::cloneDiskFailedVC)) << "a stop is not a success";
  EXPECT_NE(cloning->taskStopAnimationView()->parentWidget(), cloning->abortButton());
  CloneDiskFailedViewController* failed = container->cloneDiskFailedVC();
  ASSERT_TRUE(waitFor([&] { return !defaults.get(DefaultsKeys::isTasking); }));
  EXPECT_EQ(failed->messageLabel()->text(),
            MessageInfo::getDiskCloneErrorInfoDetailMessage(int32_t(CloneOperation::kInterrupted)));
  EXPECT_EQ(failed->iconName(), "icon_external_failed");
}

TEST_F(CloneRun, AFailingCloneShowsTheEnginesReasonAndCloseResumesTheMonitor) {
  // Disks of different block sizes: the engine refuses before it writes anything.
  auto m = machine.machine();
  for (auto& d : m["disks"])
    if (d.value("id", "") == "disk2") d["blockSize"] = 4096;
  machine.writeMachine(m);
  {
    vc::MainThreadWatch::Allowance preparing;  // the changed machine, read by the test itself
    fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
  }
  startStickOntoSsd();
  ASSERT_TRUE(endsOn(Step::cloneDiskFailedVC));
  CloneDiskFailedViewController* failed = container->cloneDiskFailedVC();
  const QString reason = MessageInfo::getDiskCloneErrorInfoDetailMessage(int32_t(CloneOperation::kSectorSizeInconsistent));
  ASSERT_NE(reason, "Unknown");
  ASSERT_TRUE(waitFor([&] { return failed->messageLabel()->text() == reason; }));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_FALSE(tasks.DiskIsBusy("disk3"));
  device->PauseDevMonitor2();  // as the start left it; the task may have resumed it meanwhile
  click(failed->closeButton());
  EXPECT_FALSE(device->IsDevMonitorPaused());
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::cloneDiskVC));
  EXPECT_EQ(container->lastTransition(), CloneContainerViewController::TransitionOptions::slideRight);
}

// The task module holds one current task: one made between the choice of the
// disks and Start (the right-click menu, the list of installers at start-up)
// refuses the clone's start, which ends on the failure step with the module's
// reason and leaves nothing busy or masked.
TEST_F(CloneRun, AStartTheTaskModuleRefusesEndsOnTheFailureStepAndFreesEverything) {
  pick(ClickSource::cloneDiskSouece, "disk3");
  pick(ClickSource::cloneDiskDestination, "disk2");
  const uint64_t other = tasks.CreateTask(2);
  ASSERT_NE(other, 0u);
  click(setUp()->startButton());
  ASSERT_NE(setUp()->alertSheet(), nullptr);
  click(setUp()->alertSheet()->sureButton());
  ASSERT_TRUE(endsOn(Step::cloneDiskFailedVC));
  CloneDiskFailedViewController* failed = container->cloneDiskFailedVC();
  const QString reason = MessageInfo::getDiskCloneErrorInfoDetailMessage(TaskModule::kNotCurrentTask);
  ASSERT_NE(reason, "Unknown");
  ASSERT_TRUE(waitFor([&] { return failed->messageLabel()->text() == reason; }));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_FALSE(tasks.DiskIsBusy("disk3"));
  EXPECT_FALSE(tasks.DiskIsBusy("disk2"));
  takePosts();
  click(failed->closeButton());
  std::vector<std::string> seen;
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& name : takePosts()) seen.push_back(name);
    return std::find(seen.begin(), seen.end(), NotificationName::sideBarRemoveMaskView) != seen.end();
  }));
  EXPECT_EQ(container->currentViewControllerIndex(), int(Step::cloneDiskVC));
}

TEST_F(CloneRun, JumpsOutsideTheStepsOrWithoutBothKeysChangeNothing) {
  center.post(NotificationName::diskCloneJumpVC, {{UserInfoKey::fromIndex, Step::cloneDiskVC}});
  center.post(NotificationName::diskCloneJumpVC,
              {{UserInfoKey::fromIndex, Step::cloneDiskVC}, {UserInfoKey::toIndex, int(2)}});
  center.post(NotificationName::diskCloneJumpVC,
              {{UserInfoKey::fromIndex, Step::cloneDiskVC}, {UserInfoKey::toIndex, Step(7)}});
  EXPECT_EQ(container->currentViewControllerIndex(), 0);
  center.post(NotificationName::diskCloneJumpVC,
              {{UserInfoKey::fromIndex, Step::cloneDiskVC}, {UserInfoKey::toIndex, Step::cloneDiskSuccessVC}});
  EXPECT_EQ(container->currentViewControllerIndex(), 2);
  EXPECT_EQ(container->lastTransition(), CloneContainerViewController::TransitionOptions::slideLeft);
  // Only the shown step listens: the set-up screen ignores picks now.
  pick(ClickSource::cloneDiskSouece, "disk3");
  EXPECT_FALSE(setUp()->leftDiskEntry().has_value());
}

}  // namespace
