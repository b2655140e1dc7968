// The NTFS write row and its prompts against a recorder of the NTFS write
// module that answers from threads of its own, as the module does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "EntranceFeatureTestSupport.h"
#include "Kit/Simulate.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "View/BorderButton.h"
#include "View/FunctionEntranceRowView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerTaskManager.h"
#include "support/MacsimMachine.h"
#include "ViewController/ExtensionConflict/VC/ExtensionConflictViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"

namespace {

using namespace vctest;
using vc::kit::Simulate::click;

// Records what the row asks of the module and keeps the row's callbacks, so a test decides when an
// enable or disable is answered. Conflict checks and kills are answered by the recorder itself.
class RecordingNtfs : public EntranceNtfsWritePort {
 public:
  void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc f) override { conflict = std::move(f); }
  void checkConflictApp(const std::string& mountPoint) override {
    checked.push_back(mountPoint);
    if (mountPoint.empty()) return conflict(false, std::nullopt);  // at once, as the module does
    // The flag and the list agree: with `holders` empty this reports no conflict, otherwise the
    // programs to show. The helper joins its thread, so the callback has returned before this call
    // does.
    onServiceThread([this] { conflict(!holders.empty(), holders); });
  }
  void setKillConflictAppFunc(NtfsNfsModule::KillFunc f) override { kill = std::move(f); }
  void killConflictApp(const std::vector<ConflicAppInfo>& apps) override {
    killed.push_back(apps);
    // Reports success for whatever list it was given; the tests compare the recorded list instead.
    onServiceThread([this] { kill(true); });
  }
  void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc f) override { enable = std::move(f); }
  void enableNtfsWrite(const std::string& v, const std::string& name, const std::string& d, const std::string& dn,
                       const std::string& password) override {
    // Only recorded. The row stays busy until the test calls `answerEnable`, which lets a test
    // look at the state in between.
    enabled.push_back({v, name, d, dn, password});
  }
  void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc f) override { disable = std::move(f); }
  void disableNtfsWrite(const std::string& volume) override { disabled.push_back(volume); }

  void answerEnable(int64_t code) {
    // Runs the stored callback off the main thread. What the row then changes on screen can come
    // later, so tests wait with `waitUntil` or `settle` before checking it.
    onServiceThread([this, code] { enable(code, "/Volumes/NTFS"); });
  }
  void answerDisable(int64_t code) {
    onServiceThread([this, code] { disable(code); });
  }

  std::vector<ConflicAppInfo> holders;
  std::vector<std::string> checked, disabled;
  std::vector<std::vector<std::string>> enabled;
  std::vector<std::vector<ConflicAppInfo>> killed;
  NtfsNfsModule::ConflictFunc conflict;
  NtfsNfsModule::KillFunc kill;
  NtfsNfsModule::EnableFunc enable;
  NtfsNfsModule::DisableFunc disable;
};

// One row on a page with its own services and recorder. The volume is set on the host before the
// row is built, because the row reads it from there.
struct NtfsRow {
  explicit NtfsRow(int32_t status, std::optional<std::string> mountPoint = std::nullopt) {
    host.volume = volume("disk4s3", "NTFS", status, std::move(mountPoint));
    row = std::make_unique<EntranceNtfsWriteRow>(host, s.services(), ntfs);
    view = row->getNTFSWriteEntranceRowView();
    host.place(view);
    // Throws away the reports sent while the row was built, so `events()` starts with the first
    // click.
    reports.take();
  }
  // Reads the panel from `row`, so it can't be called once a test has reset the row.
  bool busy() const { return vctest::busy(row->ntfsConvertAnimationView(), view); }
  std::vector<std::string> events() { return vctest::events(reports); }

  ReportCapture reports;
  TestHost host;
  ServicesUnderTest s;
  RecordingNtfs ntfs;
  // Declared after the host, services and recorder it was given, so it is destroyed before them.
  std::unique_ptr<EntranceNtfsWriteRow> row;
  FunctionEntranceRowView* view = nullptr;
};

const std::string kReadOnly = "NTFS volume is read-only";
const std::string kReadWrite = "NTFS volume is readable & writable";

TEST(EntranceNtfsWrite, TheRowFollowsTheMountStatusAndItsButtonIsNeverNarrow) {
  struct Case {
    std::optional<int32_t> status;  // none: the page has no volume record
    std::string title, button;
  };
  // Only status 13 counts as writable. 12, 14 and a missing record all offer to enable writing.
  for (const Case& c : {Case{13, kReadWrite, "Disable Write"}, Case{12, kReadOnly, "Enable Write"},
                        Case{14, kReadOnly, "Enable Write"}, Case{std::nullopt, kReadOnly, "Enable Write"}}) {
    NtfsRow r(c.status.value_or(0));
    if (!c.status) {
      r.host.volume = nullptr;
      // The row was built with a record; this call makes it read the host again without one. The
      // checks go on reading `r.view`, so the same view has to take the new state.
      r.row->getNTFSWriteEntranceRowView();
    }
    EXPECT_EQ(r.view->titleLabel()->toolTip().toStdString(),
              c.title);
    EXPECT_EQ(r.view->buttonTitle().toStdString(), c.button);
    EXPECT_FALSE(r.view->isBitLockerItem());
    EXPECT_TRUE(r.view->clickButton()->isEnabled());
    EXPECT_EQ(r.view->clickButtonWidth(), EntranceNtfsWriteRow::kMinButtonWidth);
  }
  const QString longTitle = QString(40, QChar('W'));
  // Forty wide letters need more room than the minimum, while a single one falls back to it, so
  // the minimum is a floor and not a fixed width.
  const int wide = EntranceNtfsWriteRow::buttonWidth(longTitle);
  EXPECT_GT(wide, EntranceNtfsWriteRow::kMinButtonWidth);
  EXPECT_EQ(EntranceNtfsWriteRow::buttonWidth(QStringLiteral("W")), EntranceNtfsWriteRow::kMinButtonWidth);
}

TEST(EntranceNtfsWrite, EnablingAnUnmountedVolumeServesItOnItsDiskWithoutAskingAboutPrograms) {
  NtfsRow r(14);
  click(r.view->clickButton());
  ASSERT_TRUE(waitUntil([&] { return r.busy(); }));
  // Without a mount point the check is still made, with an empty string. The recorder answers that
  // at once with no conflict, so no list of programs appears.
  EXPECT_EQ(r.ntfs.checked, std::vector<std::string>{""});
  ASSERT_EQ(r.ntfs.enabled.size(), 1u);
  // Volume, its name, the disk and its name as the disk lookup gave them, and an empty password.
  EXPECT_EQ(r.ntfs.enabled[0], (std::vector<std::string>{"disk4s3", "NTFS", "disk4", "Ext Disk", ""}));
  EXPECT_EQ(r.s.count(NotificationName::sideBarAddMaskView), 1);
  // The busy panel lies exactly over the button, and the title stays.
  EXPECT_EQ(r.row->ntfsConvertAnimationView()->geometry(), r.view->clickButton()->geometry());
  EXPECT_EQ(r.view->buttonTitle().toStdString(), "Enable Write");
  // The disk record found for the volume is also handed to the page, which had none; it can arrive
  // after the enable call, hence the wait.
  ASSERT_TRUE(waitUntil([&] { return r.host.disk != nullptr; }));
  EXPECT_EQ(r.host.disk->diskIdentifier, "disk4");

  r.ntfs.answerEnable(0);
  ASSERT_TRUE(waitUntil([&] { return !r.busy(); }));
  EXPECT_TRUE(r.row->isNTFSEnable());
  EXPECT_EQ(r.view->buttonTitle().toStdString(), "Disable Write");
  EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
  EXPECT_EQ(r.s.presenter.showingCount(), 0);
  // One report for the click and one for the result, in that order, both naming the volume.
  EXPECT_EQ(r.events(), (std::vector<std::string>{
                            R"(Click_EnableNTFSWriting {"volume":"disk4s3"})",
                            R"(Result_EnableNTFSWriting {"error":"","result":"true","volume":"disk4s3"})"}));
}

TEST(EntranceNtfsWrite, AFailureKeepsTheStateItHadAndShowsTheServicesText) {
  struct Case {
    int32_t status;
    int64_t code;
    std::string title, event;
  };
  // One failure in each direction: status 14 fails to enable and stays read-only, status 13 fails
  // to disable and stays writable. The two codes differ but lead to the same text.
  for (const Case& c : {Case{14, -0x1070006, kReadOnly, "Result_EnableNTFSWriting"},
                        Case{13, -0x1070011, kReadWrite, "Result_DisableNTFSWriting"}}) {
    NtfsRow r(c.status, "/Volumes/NTFS");
    click(r.view->clickButton());
    if (c.status == 13) {
      // Checked without waiting, so the request must have reached the module by the time the click
      // returns.
      ASSERT_EQ(r.ntfs.disabled, std::vector<std::string>{"disk4s3"});
      r.ntfs.answerDisable(c.code);
    } else {
      ASSERT_EQ(r.ntfs.enabled.size(), 1u);  // nobody holds the mount point
      r.ntfs.answerEnable(c.code);
    }
    ASSERT_TRUE(waitUntil([&] { return r.row->prompts().errorSheet() != nullptr; }));
    auto* sheet = r.row->prompts().errorSheet();
    EXPECT_EQ(sheet->titleTextView()->toPlainText().toStdString(), "Error occurred");
    EXPECT_EQ(sheet->contentTextView()->toPlainText().toStdString(), "Mount point is in use");
    // The flag is up exactly as long as the sheet: set here, and cleared directly by the click on
    // OK below.
    EXPECT_TRUE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
    EXPECT_FALSE(r.busy());
    EXPECT_EQ(r.view->titleLabel()->toolTip().toStdString(),
              c.title);
    // The sidebar's cover comes off on failure too; otherwise the sidebar would stay blocked after
    // an error.
    EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
    auto events = r.events();
    ASSERT_EQ(events.size(), 2u);
    // The report at index 0 is the click; this is the result, named after the direction that
    // failed.
    EXPECT_EQ(events[1], c.event + R"( {"error":"","result":"false","volume":"disk4s3"})");
    click(sheet->okButton());
    EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
  }
}

TEST(EntranceNtfsWrite, ProgramsHoldingTheVolumeAreListedAndEndedOnlyWithConsent) {
  const std::vector<ConflicAppInfo> holders = {{"4121", "viewer", "/usr/bin/viewer"}};
  {  // Cancel: nothing ended, nothing enabled, no report, the row as it was.
    NtfsRow r(12, "/Volumes/NTFS");
    r.ntfs.holders = holders;
    click(r.view->clickButton());
    ASSERT_TRUE(waitUntil([&] { return r.row->prompts().conflictWindow() != nullptr; }));
    auto* dialog = r.row->prompts().conflictWindow()->contentAs<ExtensionConflictViewController>();
    ASSERT_EQ(dialog->clashObjArr()->size(), 1u);
    EXPECT_EQ(dialog->clashObjArr()->at(0).AppPath, "/usr/bin/viewer");
    // The row stays busy while the question is open, so its button can't start a second request.
    EXPECT_TRUE(r.busy());
    click(dialog->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !r.busy(); }));
    EXPECT_TRUE(r.ntfs.killed.empty());
    EXPECT_TRUE(r.ntfs.enabled.empty());
    EXPECT_FALSE(r.row->isNTFSEnable());
    EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
    EXPECT_EQ(r.s.presenter.showingCount(), 0);
    // Cancelling leaves the click report alone: with no enable attempted there is no result to
    // report.
    EXPECT_EQ(r.events(), std::vector<std::string>{R"(Click_EnableNTFSWriting {"volume":"disk4s3"})"});
  }
  {  // Continue: exactly the listed programs, then the enable.
    NtfsRow r(12, "/Volumes/NTFS");
    r.ntfs.holders = holders;
    click(r.view->clickButton());
    ASSERT_TRUE(waitUntil([&] { return r.row->prompts().conflictWindow() != nullptr; }));
    auto* dialog = r.row->prompts().conflictWindow()->contentAs<ExtensionConflictViewController>();
    click(dialog->disableButton());
    // The enable follows the answer to the kill, which comes from another thread, so the test
    // waits for it before looking at what was killed.
    ASSERT_TRUE(waitUntil([&] { return r.ntfs.enabled.size() == 1; }));
    ASSERT_EQ(r.ntfs.killed.size(), 1u);
    EXPECT_EQ(r.ntfs.killed[0].at(0).AppPid, "4121");
    EXPECT_EQ(r.ntfs.killed[0].at(0).AppPath, "/usr/bin/viewer");
    r.ntfs.answerEnable(0);
    ASSERT_TRUE(waitUntil([&] { return r.row->isNTFSEnable() && !r.busy(); }));
  }
}

TEST(EntranceNtfsWrite, AVolumeWhoseDiskHasLeftTheModelShowsTheEmptyStateAndEnablesNothing) {
  for (bool deviceModel : {true, false}) {
    NtfsRow r(14);
    // Works on the row already built, because its lookup reads this member at the time of the call
    // and not when the services were handed over.
    r.s.diskOfVolume.reset();
    // The second round has no lookup function at all, which must end like a lookup that finds
    // nothing. The new row is complete before the old one is destroyed.
    if (!deviceModel) r.row = std::make_unique<EntranceNtfsWriteRow>(r.host, [&] {
      auto s = r.s.services();
      s.diskOfVolume = nullptr;
      return s;
    }(), r.ntfs);
    // Fetched again because `r.row` may now be another object with a view of its own.
    r.view = r.row->getNTFSWriteEntranceRowView();
    r.host.place(r.view);
    click(r.view->clickButton());
    ASSERT_TRUE(waitUntil([&] { return r.host.deviceLeft == 1; }));
    settle();
    EXPECT_TRUE(r.ntfs.enabled.empty());
    EXPECT_FALSE(r.busy());
    EXPECT_FALSE(r.row->isNTFSEnable());
    EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);
  }
  NtfsRow gone(14);
  // Without a record the click stops earlier than above: the page is told at once and the module
  // is not even asked about programs.
  gone.host.volume = nullptr;  // the record went with its volume
  click(gone.view->clickButton());
  EXPECT_EQ(gone.host.deviceLeft, 1);
  EXPECT_TRUE(gone.ntfs.checked.empty());
}

TEST(EntranceNtfsWrite, SheetsFollowThePresenterAndNeedAWindowToShowOn) {
  NtfsRow r(14);
  r.host.presenting = false;
  // With no widget to present on, both requests are dropped and the alert flag stays down. A flag
  // raised without a sheet would have no button to lower it.
  r.row->prompts().showNTFSErrorCodeInfoAlert(-0x1070003);
  r.row->prompts().showRemountTheInternalDiskAlert();
  settle();
  EXPECT_EQ(r.s.presenter.showingCount(), 0);
  EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isAlertShowing));

  r.host.presenting = true;
  // Either button has to close the sheet, lower the flag and let go of the sheet pointer, so the
  // second round opens a fresh one.
  for (bool sure : {true, false}) {
    r.row->prompts().showRepluginTheExternalDiskAlert();
    ASSERT_TRUE(waitUntil([&] { return r.row->prompts().instructionSheet() != nullptr; }));
    auto* sheet = r.row->prompts().instructionSheet();
    EXPECT_TRUE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
    EXPECT_EQ(sheet->sureButton()->customTitle().value_or("").toStdString(), "Got done");
    if (sure) click(sheet->sureButton());
    else click(sheet->cancelButton());
    EXPECT_FALSE(r.s.defaults.get(DefaultsKeys::isAlertShowing));
    ASSERT_TRUE(waitUntil([&] { return r.row->prompts().instructionSheet() == nullptr; }));
  }
}

TEST(EntranceNtfsWrite, AnAnswerAfterTheRowHasGoneIsDropped) {
  NtfsRow r(14);
  click(r.view->clickButton());
  ASSERT_EQ(r.ntfs.enabled.size(), 1u);
  // The recorder still holds the callback of the destroyed row and calls it next, so that callback
  // must not rely on the row being alive.
  r.row.reset();
  r.ntfs.answerEnable(-0x1070003);
  settle();
  EXPECT_EQ(r.s.presenter.showingCount(), 0);
  EXPECT_EQ(r.s.count(NotificationName::sideBarRemoveMaskView), 1);  // the sidebar is never left covered
}

// On the demo machine: the real device model finds the NTFS volume's disk
// for the enable, and the real BitLocker check refuses a volume that is not
// BitLocker, so its unlock would ask for a credential.
TEST(EntranceRowsOnMacsim, TheDemoNtfsVolumeIsServedOnItsOwnDiskAndIsNoBitLockerVolume) {
  // Declared first so that it outlives the device model and everything else that reads from it.
  vctest::MacsimMachine machine;
  auto device = std::make_shared<DeviceModule>();
  vc::MainThreadWatch::Allowance preparing;  // the model and the engine are asked by the test itself
  device->InitEnv();
  std::shared_ptr<UIVolumeEntry> ntfs;
  std::optional<UIDiskEntry> holder;
  // Entries are copied out of the list, which is gone after the loop. With several NTFS volumes
  // the last one found would be used.
  for (const auto& d : device->GetAllDiskInfo()) {
    for (const auto& v : d.pArrVolume) {
      if (v.filesystemName.value_or("").find("NTFS") != std::string::npos) {
        ntfs = std::make_shared<UIVolumeEntry>(v);
        holder = d;
      }
    }
  }
  ASSERT_TRUE(ntfs);
  TestHost host;
  host.volume = ntfs;
  ServicesUnderTest s;
  EntranceServices services = EntranceServices::standard(device);
  // Only the centre, settings and presenter are swapped; the disk lookup stays the real one over
  // `device`, which is what this test is about.
  services.center = &s.center;
  services.defaults = &s.defaults;
  services.presenter = &s.presenter;
  RecordingNtfs port;
  {
    // The inner block ends the row before the device model is shut down.
    EntranceNtfsWriteRow row(host, services, port);
    host.place(row.getNTFSWriteEntranceRowView());
    EXPECT_EQ(row.ntfsWriteEntranceRowView()->buttonTitle().toStdString(), "Enable Write");
    click(row.ntfsWriteEntranceRowView()->clickButton());
    ASSERT_TRUE(waitUntil([&] { return port.enabled.size() == 1; }));
    EXPECT_EQ(port.enabled[0], (std::vector<std::string>{*ntfs->diskIdentifier, ntfs->volumeName.value_or(""),
                                                         *holder->diskIdentifier, holder->diskName.value_or(""), ""}));
    ASSERT_TRUE(waitUntil([&] { return host.disk != nullptr; }));
    EXPECT_EQ(host.disk->diskIdentifier, holder->diskIdentifier);
  }
  TaskModule tasks;
  tasks.SetDeviceModule(device);
  EntranceBitLockerTaskManager manager(tasks, s.center, device);
  EntranceBitLockerRequest request;
  request.volumeID = "/dev/" + *ntfs->diskIdentifier;
  // Zero means the password was accepted; any other value will do here, since the volume is not a
  // BitLocker one.
  EXPECT_NE(manager.verifyPassword(request), 0);
  device->UninitEnv();
}

}  // namespace

