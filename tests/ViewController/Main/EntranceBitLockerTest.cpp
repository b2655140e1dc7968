// The BitLocker rows of the entrance page and their tip strips against a
// recorder of the BitLocker side; the credential-free check runs on a
// worker, and the unmount answers from a thread of its own, as its task does.
#include <gtest/gtest.h>

#include <thread>

#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "EntranceFeatureTestSupport.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "Platform/MainThreadWatch.h"
#include "View/FunctionEntranceRowView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/SystemControlButton.h"
#include "View/TaskStopAnimationView.h"
#include "Tools/MessageInfo.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;

class RecordingBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest& request) override {
    if (vc::MainThreadWatch::onMainThread()) ++checksOnMain;
    for (int i = 0; hold && i < 5000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    verified.push_back(request);
    return probe;
  }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest& request) override { return verifyPassword(request); }
  bool mountNFS() override {
    ++mounts;
    return true;
  }
  bool unmountNFS(const EntranceBitLockerRequest& request, UnmountCallback callback) override {
    unmounted.push_back(request);
    unmount = std::move(callback);
    return hasDeviceModel;
  }
  void updateCache() override { ++cacheUpdates; }
  SheetViewController* makeCredentialPopup(bool isUnlock) override {
    popups.push_back(isUnlock);
    return new ErrorAlertViewController();  // any sheet stands in for the pop-up
  }

  std::atomic<int64_t> probe = 0;
  std::atomic<int> checksOnMain{0};
  std::atomic<bool> hold{false};  // the check waits while set
  bool hasDeviceModel = true;
  int mounts = 0;
  std::atomic<int> cacheUpdates{0};
  std::vector<bool> popups;
  std::vector<EntranceBitLockerRequest> verified, unmounted;
  UnmountCallback unmount;
};

struct BitLockerRow {
  explicit BitLockerRow(int32_t status) {
    auto v = volume("disk5s1", "Locked", status, status == 13 ? std::optional<std::string>("/Volumes/Locked")
                                                              : std::nullopt);
    v->filesystemName = "BitLocker";
    v->bitLockerVolumeID = R"({"password":["{A}"],"recovery_passphrase":["{R1}","{R2}"]})";
    host.volume = v;
    row = std::make_unique<EntranceBitLockerRow>(host, s.services(), shared);
    row->viewDidAppear();
    view = row->getDiskTurnOffEntranceRowView();
    host.place(view);
    reports.take();
  }
  bool busy() const { return vctest::busy(row->ntfsConvertAnimationView(), view); }
  // The row's action, and its check on the worker answered.
  void act(QWidget* button) {
    click(button);
    ASSERT_TRUE(waitUntil([&] { return !row->isProbing(); }));
  }
  std::vector<std::string> events() { return vctest::events(reports); }
  void postResult(std::optional<int64_t> result) {
    vc::UserInfo info;
    if (result) info[UserInfoKey::bitlockerNFSMoutResult] = *result;
    s.center.post(NotificationName::bitLockerNFSMoutResult, info);
  }

  ReportCapture reports;
  TestHost host;
  ServicesUnderTest s;
  std::shared_ptr<RecordingBitLocker> shared = std::make_shared<RecordingBitLocker>();
  RecordingBitLocker& manager = *shared;
  std::unique_ptr<EntranceBitLockerRow> row;
  FunctionEntranceRowView* view = nullptr;
};

TEST(EntranceBitLocker, TheRowSaysLockedUnlessTheServiceServesTheVolume) {
  struct Case {
    int32_t status;
    std::string title, button, fill, text;
  };
  for (const Case& c : {Case{13, "BitLocker volume is unlocked", "Lock", "#057AFF", "#FFFFFF"},
                        Case{12, "This volume is encrypted with BitLocker", "Unlock", "#FFFFFF", "#1D1D1F"},
                        Case{14, "This volume is encrypted with BitLocker", "Unlock", "#FFFFFF", "#1D1D1F"}}) {
    BitLockerRow r(c.status);
    EXPECT_EQ(r.view->titleLabel()->toolTip().toStdString(), c.title);
    EXPECT_EQ(r.view->buttonTitle().toStdString(), c.button);
    EXPECT_EQ(r.view->defaultBackgroundColor().name(QColor::HexRgb).toUpper().toStdString(), c.fill);
    EXPECT_EQ(r.view->defaultTextColor().name(QColor::HexRgb).toUpper().toStdString(), c.text);
    EXPECT_EQ(r.view->borderWidth(), 1.0);
    EXPECT_TRUE(r.view->isBitLockerItem());
  }
}

TEST(EntranceBitLocker, AVolumeThatOpensWithoutCredentialMountsAtOnceUnderTheBusyPanel) {
  for (std::optional<int64_t> result : {std::optional<int64_t>(0), std::optional<int64_t>(-0x1030007),
                                        std::optional<int64_t>()}) {
    BitLockerRow r(14);
    click(r.view->clickButton());
    ASSERT_TRUE(waitUntil([&] { return r.busy(); }));
    EXPECT_EQ(r.manager.mounts, 1);
    EXPECT_TRUE(r.manager.popups.empty());
    ASSERT_EQ(r.manager.verified.size(), 1u);
    EXPECT_EQ(r.manager.checksOnMain, 0) << "the check opens the volume: never on the main thread";
    const auto& request = r.manager.verified[0];
    EXPECT_EQ(request.volumeID, "/dev/disk5s1");
    EXPECT_EQ(request.volume, "Locked");
    EXPECT_EQ(request.phyDiskID, "disk4");
    EXPECT_EQ(request.phyDiskName, "Ext Disk");
    EXPECT_EQ(request.recoveryID, (std::vector<std::string>{"{R1}", "{R2}"}));
    EXPECT_EQ(r.manager.currentVolumeData()->volumeID, "/dev/disk5s1");
    const auto addNew = r.s.postsNamed(NotificationName::diskFunctionEntranceAddNewVC);
    ASSERT_EQ(addNew.size(), 1u);
    EXPECT_EQ(*addNew[0].get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey), "diskTurnOff");
    EXPECT_TRUE(r.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(r.s.defaults.get(DefaultsKeys::taskingName).toStdString(), "Unlock");
    EXPECT_EQ(r.s.paused, 1);
    EXPECT_EQ(r.s.count(NotificationName::sideBarAddMaskView), 1);
    EXPECT_EQ(r.row->ntfsConvertAnimationView()->geometry(), r.view->clickButton()->geometry());

    r.postResult(result);
    ASSERT_TRUE(waitUntil([&] { return !r.busy(); }));
    EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(r.s.defaults.get(DefaultsKeys::taskingName).toStdString(), "");
    EXPECT_EQ(r.s.resumed, 1);
    EXPECT_TRUE(waitUntil([&] { return r.manager.cacheUpdates == 1; }));
    EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
    const bool failed = result && *result != 0;
    EXPECT_EQ(r.s.count(NotificationName::bitLockerNFSMoutFailed), failed ? 1 : 0);
    const auto events = r.events();
    if (!result) {
      EXPECT_EQ(events.size(), 1u);  // the click only
    } else if (failed) {
      EXPECT_EQ(r.manager.currentVolumeData()->errorId, result);
      EXPECT_EQ(events.back(), R"(Result_Unlock {"file_system":"","msg":")" +
                                   MessageInfo::getBitLockerErrorInfoDetailMessage(*result).toStdString() +
                                   R"(","nfs":"","result":"fail","volume":"disk5s1"})");
    } else {
      EXPECT_EQ(events.back(), R"(Result_Unlock {"file_system":"NTFS","msg":"","nfs":"","result":"success","volume":"disk5s1"})");
    }
  }
}

// While the check runs the window goes on: a second click starts nothing
// more, and an answer for a volume the page no longer shows is dropped.
TEST(EntranceBitLocker, TheCheckRunsOnceAndItsAnswerCountsOnlyForTheVolumeStillShown) {
  for (bool moved : {false, true}) {
    BitLockerRow r(14);
    r.manager.hold = true;
    click(r.view->clickButton());
    click(r.view->clickButton());
    EXPECT_TRUE(r.row->isProbing());
    if (moved) r.host.volume = volume("disk6s1", "Other", 14, std::nullopt);
    r.manager.hold = false;
    ASSERT_TRUE(waitUntil([&] { return !r.row->isProbing(); }));
    settle();
    EXPECT_EQ(r.manager.verified.size(), 1u);
    EXPECT_EQ(r.manager.mounts, moved ? 0 : 1);
    EXPECT_EQ(r.s.count(NotificationName::bitLockerNFSMoutStart), moved ? 0 : 1);
  }
}

TEST(EntranceBitLocker, AVolumeThatNeedsACredentialAsksInThePopUpOnlyWhereItCanBeShown) {
  BitLockerRow r(14);
  r.manager.probe = 0x1030002;
  r.host.presenting = false;
  r.act(r.view->clickButton());
  settle();
  EXPECT_TRUE(r.manager.popups.empty());
  EXPECT_EQ(r.s.presenter.showingCount(), 0);
  EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isAlertShowing));  // no sheet, no flag
  EXPECT_EQ(r.manager.mounts, 0);

  r.host.presenting = true;
  r.act(r.view->clickButton());
  ASSERT_EQ(r.manager.popups, std::vector<bool>{true});
  ASSERT_NE(r.row->credentialPopup(), nullptr);
  EXPECT_EQ(r.row->credentialPopup()->preferredContentSize(), QSize(640, 386));
  EXPECT_TRUE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
  EXPECT_FALSE(r.busy());
  auto events = r.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], "Info_AppearPasswordRequired null");
}

TEST(EntranceBitLocker, LockUnmountsAndEndsTheBusyStateWhateverTheAnswer) {
  for (int64_t value : {int64_t(100), int64_t(-0x1070011)}) {
    BitLockerRow r(13);
    click(r.view->clickButton());
    ASSERT_TRUE(waitUntil([&] { return r.manager.unmounted.size() == 1u; }));
    EXPECT_EQ(r.manager.unmounted[0].volumeID, "/dev/disk5s1");
    EXPECT_EQ(r.manager.unmounted[0].phyDiskID, "disk4");
    EXPECT_TRUE(r.manager.unmounted[0].recoveryID.empty());
    ASSERT_TRUE(waitUntil([&] { return r.busy(); }));
    onServiceThread([&] { r.manager.unmount(0, 7, value, 0); });
    ASSERT_TRUE(waitUntil([&] { return !r.busy(); }));
    EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isTasking));
    EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
    const auto events = r.events();
    if (value == 100) {
      // In the answer and at the end of the busy state (off the main thread).
      EXPECT_TRUE(waitUntil([&] { return r.manager.cacheUpdates == 2; }));
      EXPECT_EQ(events.back(),
                R"(Result_Lock {"file_system":"NTFS","msg":"","nfs":"/Volumes/Locked","result":"success","volume":"disk5s1"})");
      EXPECT_EQ(r.s.presenter.showingCount(), 0);
    } else {
      EXPECT_TRUE(waitUntil([&] { return r.manager.cacheUpdates == 1; }));
      EXPECT_EQ(r.manager.currentVolumeData()->errorId, value);
      ASSERT_TRUE(waitUntil([&] { return r.row->prompts().errorSheet() != nullptr; }));
      EXPECT_EQ(r.row->prompts().errorSheet()->contentTextView()->toPlainText().toStdString(),
                "Mount point is in use");
    }
  }
  BitLockerRow none(13);
  none.manager.hasDeviceModel = false;
  click(none.view->clickButton());
  settle();
  EXPECT_FALSE(none.busy());
  EXPECT_EQ(none.s.count(NotificationName::sideBarAddMaskView), 0);
  EXPECT_EQ(none.events(), std::vector<std::string>{R"(Click_Lock {"volume":"/dev/disk5s1"})"});
}

TEST(EntranceBitLocker, TheTipStripHangsUnderTheUnlockButtonAndGoesOnAClickElsewhere) {
  BitLockerRow r(14);
  QWidget* unlock = r.view->unlockButton();
  click(unlock);
  click(unlock);
  auto* tips = r.row->unlockBitLockerTipsView();
  ASSERT_EQ(tips->parentWidget(), r.host.page);
  int strips = 0;
  for (QObject* child : r.host.page->children()) strips += child == tips;
  EXPECT_EQ(strips, 1);
  EXPECT_EQ(r.host.page->children().back(), tips);  // on top
  const QPoint corner = unlock->mapTo(r.host.page, QPoint(unlock->width(), unlock->height()));
  EXPECT_EQ(tips->geometry(), QRect(corner.x() + 40 - 248, corner.y() + 6, 248, 119));

  r.row->pageMouseDown(tips->geometry().center());
  EXPECT_EQ(tips->parentWidget(), r.host.page);
  r.row->pageMouseDown(QPoint(1, 1));
  EXPECT_EQ(tips->parentWidget(), nullptr);

  click(unlock);
  ASSERT_EQ(tips->parentWidget(), r.host.page);
  r.manager.probe = 0x1030002;
  r.act(r.view->clickButton());  // the action takes the strip down first
  EXPECT_EQ(tips->parentWidget(), nullptr);
}

TEST(EntranceBitLocker, TurnItOffGoesToTheConfirmationOrAsksForACredentialFirst) {
  {
    BitLockerRow r(14);
    click(r.view->unlockButton());
    r.act(r.row->unlockBitLockerTipsView()->turnItOffButton());
    EXPECT_EQ(r.row->unlockBitLockerTipsView()->parentWidget(), nullptr);
    const auto jumps = r.s.postsNamed(NotificationName::bitLockerFunctionContainerPushVC);
    ASSERT_EQ(jumps.size(), 1u);
    const auto step = readStepJump<BitLockerStepType>(jumps[0]);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->first, BitLockerStepType::BitLockerEntranceVC);
    EXPECT_EQ(step->second, BitLockerStepType::BitLockerConfirmVC);
    EXPECT_EQ(r.s.names().back(), NotificationName::sideBarAddMaskView);
    EXPECT_EQ(r.s.presenter.showingCount(), 0);
    // A volume's page knows no disk until an NTFS write action of its own.
    ASSERT_EQ(r.manager.verified.size(), 1u);
    EXPECT_EQ(r.manager.verified[0].phyDiskID, "");
    EXPECT_EQ(r.manager.verified[0].phyDiskName, "");
    EXPECT_TRUE(r.s.lookedUp.empty());
    EXPECT_EQ(r.events().front(), R"(Click_DecryptBitLockerDisk {"volume":"/dev/disk5s1"})");
  }
  {
    BitLockerRow r(14);
    r.manager.probe = 0x1030002;
    r.host.disk = std::make_shared<UIDiskEntry>(disk("disk4", "Ext Disk"));
    click(r.view->unlockButton());
    r.act(r.row->unlockBitLockerTipsView()->turnItOffButton());
    EXPECT_EQ(r.manager.popups, std::vector<bool>{false});
    EXPECT_EQ(r.manager.verified[0].phyDiskName, "Ext Disk");
    EXPECT_EQ(r.s.count(NotificationName::bitLockerFunctionContainerPushVC), 0);
    EXPECT_TRUE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
  }
}

TEST(EntranceBitLocker, TheFeatureSixRowOnlyAsksTheContainerToDropItsScreens) {
  BitLockerRow r(14);
  FunctionEntranceRowView* six = r.row->getDiskUnlockEntranceRowView();
  r.host.place(six);
  EXPECT_FALSE(six->isBitLockerItem());
  EXPECT_EQ(six->buttonTitle().toStdString(), "Unlock");
  click(six->clickButton());
  const auto addNew = r.s.postsNamed(NotificationName::diskFunctionEntranceAddNewVC);
  ASSERT_EQ(addNew.size(), 1u);
  EXPECT_EQ(*addNew[0].get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey), "diskUnlock");
  EXPECT_TRUE(r.manager.verified.empty());
}

TEST(EntranceBitLocker, TheFailureStripShowsFiveSecondsAndIsGoneAfterTenSeconds) {
  vc::kit::ManualScheduler scheduler;
  QWidget main;
  main.resize(1000, 640);
  QPointer<UnlockBitLockerFailedTipsView> strip = UnlockBitLockerFailedTipsView::showIn(&main, scheduler);
  EXPECT_EQ(strip->contentLabel()->text().toStdString(), "Please turn off BitLocker protection for this volume first.");
  EXPECT_EQ(strip->height(), 32);
  EXPECT_EQ(strip->geometry().bottom() + 1, 640 - 100);
  EXPECT_NEAR(strip->geometry().center().x(), 500 + 140, 1);
  scheduler.advance(std::chrono::milliseconds(9000));
  ASSERT_TRUE(strip);
  EXPECT_LT(strip->layer().opacity(), 0.5);
  scheduler.advance(std::chrono::milliseconds(1100));
  settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(strip);
}

}  // namespace
