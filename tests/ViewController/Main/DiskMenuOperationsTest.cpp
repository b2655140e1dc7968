// The right-click operations end to end on a macsim demo machine: the real
// device model and task module, the sheets driven as a person would, and
// the result read back from the disk images with blkid and from the
// machine's records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <filesystem>

#include "Shared/Defaults.h"
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"
#include "FuncLayer/LibDevOp/TwkVolumeOp.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/Workspace.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/FormatDiskAlertViewController.h"
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Alert/RenameTextField.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"
#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"
#include "ViewController/Main/Alert/MountDiskAlertViewController.h"
#include "ViewController/Main/Alert/SecureTextField.h"
#include "ViewController/Main/MainVC/DiskMenuOperations.h"
#include "support/FakeProgressClock.h"
#include "support/MacsimMachine.h"

namespace {

using namespace std::chrono_literals;
using vc::kit::Simulate::click;

constexpr int kTaskWaitMs = 60000;

// Every file below `folder` whose bytes hold `secret`.
QStringList filesHolding(const QString& folder, const QByteArray& secret) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.size() < (64 << 20) && f.open(QIODevice::ReadOnly) && f.readAll().contains(secret)) found << f.fileName();
  }
  return found;
}

class DiskMenuOperationsOnMacsim : public ::testing::Test {
 protected:
  void SetUp() override {
    vc::MainThreadWatch::Allowance preparing;  // the machine's records, read by the test itself
    DeviceModule::Services services;
    services.clock = std::make_shared<vctest::ScaledProgressClock>();
    device = std::make_shared<DeviceModule>(services);
    device->InitEnv();
    TaskModule::Environment env;
    env.diskTasks.wait = [](std::chrono::milliseconds) {};
    env.diskTasks.workspace = &workspace;
    env.diskTasks.volumeOps = [] { return std::make_unique<TwkVolumeOp>(TwkVolumeDirectory::defaultFactory(), 0ms); };
    tasks = std::make_unique<TaskModule>(env);
    tasks->SetDeviceModule(device);
    window.resize(900, 600);
    window.show();
    ops = std::make_unique<DiskMenuOperations>(&window, *tasks, SheetPresenter::shared(), [this](const UIVolumeEntry& v) {
      return device->GetPhyDiskSchemaByVolumeId(v.diskIdentifier.value_or("")).value_or(std::vector<UIFileSystemInfo>{});
    });
  }
  void TearDown() override {
    ops.reset();
    for (auto* sheet : window.findChildren<SheetViewController*>()) SheetPresenter::shared().dismiss(sheet);
    QApplication::processEvents();
    device->UninitEnv();
  }

  UIVolumeEntry volume(const std::string& id) {
    for (const auto& disk : device->GetAllDiskInfo()) {
      for (const auto& v : disk.pArrVolume) {
        if (v.diskIdentifier == id) return v;
      }
    }
    ADD_FAILURE() << "no volume " << id;
    return {};
  }
  std::optional<UIDiskEntry> disk(const std::string& id) {
    for (const auto& d : device->GetAllDiskInfo()) {
      if (d.diskIdentifier == id) return d;
    }
    return std::nullopt;
  }
  template <class T>
  T* sheet() {
    QApplication::processEvents();
    for (auto* s : window.findChildren<T*>()) {
      if (SheetPresenter::shared().isShowing(s)) return s;
    }
    return nullptr;
  }
  // The value the operation's task ended with.
  int64_t waitEnd(QSignalSpy& spy) {
    if (spy.isEmpty() && !spy.wait(kTaskWaitMs)) return 0;
    QApplication::processEvents();
    return spy.takeFirst().at(1).value<int64_t>();
  }
  bool alertShowing() { return Defaults::standard().get(DefaultsKeys::isAlertShowing); }

  vctest::MacsimMachine machine;
  vc::RecordingWorkspace workspace;
  std::shared_ptr<DeviceModule> device;
  std::unique_ptr<TaskModule> tasks;
  QWidget window;
  std::unique_ptr<DiskMenuOperations> ops;
};

TEST_F(DiskMenuOperationsOnMacsim, RenameAFat32VolumeThroughTheSheet) {
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  ops->clickedVolumeItem(volume("disk2s2"), SideBarRightClickMenuActionType::rename);
  auto* rename = sheet<RenameDiskAlertViewController>();
  ASSERT_NE(rename, nullptr);
  EXPECT_TRUE(alertShowing());
  QTest::keyClicks(rename->renameTextField(), "Photos");
  click(rename->okButton());
  EXPECT_FALSE(rename->okButton()->isEnabled()) << "busy while the task runs";
  EXPECT_FALSE(rename->cancelButton()->isEnabled());
  ASSERT_NE(ops->taskingAnimationView(), nullptr);
  EXPECT_EQ(ops->taskingAnimationView()->parentWidget(), rename->okButton());
  EXPECT_EQ(waitEnd(ended), 100);
  EXPECT_EQ(ops->taskingAnimationView()->parentWidget(), nullptr);
  EXPECT_EQ(sheet<RenameDiskAlertViewController>(), nullptr);
  EXPECT_FALSE(alertShowing());
  EXPECT_EQ(machine.probe("disk2s2")["LABEL"], "PHOTOS");
}

TEST_F(DiskMenuOperationsOnMacsim, FormatAVolumeAsExFatWithAName) {
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  ops->clickedVolumeItem(volume("disk2s3"), SideBarRightClickMenuActionType::format);
  auto* format = sheet<FormatDiskAlertViewController>();
  ASSERT_NE(format, nullptr);
  QTest::keyClicks(format->nameValueTextField(), "Media Files");
  click(format->fileSystemButton());
  const QStringList rows = format->fileSystemListView()->dataSourceArray();
  const int exfat = static_cast<int>(rows.indexOf("ExFAT"));
  ASSERT_GE(exfat, 0) << rows.join(", ").toStdString();
  format->clickedListViewIndex(format->fileSystemListView(), exfat);
  click(format->continueButton());
  auto* progress = sheet<FormatDiskProgressAlertViewController>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(sheet<FormatDiskAlertViewController>(), nullptr);
  EXPECT_FALSE(progress->finishButton()->isEnabled());
  EXPECT_EQ(waitEnd(ended), 100);
  EXPECT_TRUE(progress->finishButton()->isEnabled());
  EXPECT_FALSE(progress->hasFailed());
  const auto probe = machine.probe("disk2s3");
  EXPECT_EQ(probe.at("TYPE"), "exfat");
  EXPECT_EQ(probe.at("LABEL"), "Media Files");
  click(progress->finishButton());
  EXPECT_EQ(sheet<FormatDiskProgressAlertViewController>(), nullptr);
  EXPECT_FALSE(alertShowing());
}

// The module's progress callback is shared: a task this object did not start
// ends without running this object's end step.
TEST_F(DiskMenuOperationsOnMacsim, AnotherTasksEndIsNotThisOnes) {
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  ops->clickedVolumeItem(volume("disk2s2"), SideBarRightClickMenuActionType::rename);
  auto* rename = sheet<RenameDiskAlertViewController>();
  ASSERT_NE(rename, nullptr);
  QTest::keyClicks(rename->renameTextField(), "Photos");
  click(rename->okButton());
  EXPECT_EQ(waitEnd(ended), 100);
  // A task started by someone who set no callback of their own.
  const uint64_t other = tasks->CreateTask(9);
  ASSERT_NE(other, 0u);
  int64_t code = 0;
  ASSERT_TRUE(tasks->AddTaskParameter(30, TaskParam(machine.path("Volumes/STICK")), &code)) << code;
  ASSERT_TRUE(tasks->StartTask(other));
  ASSERT_TRUE(tasks->WaitForTasksToEnd(std::chrono::seconds(30)));
  QApplication::processEvents();
  EXPECT_TRUE(ended.isEmpty());
  tasks->RemoveTaskParameterById(other, "");
}

TEST_F(DiskMenuOperationsOnMacsim, ANameHoldingAPlaceholderIsShownAsItIs) {
  UIVolumeEntry named = volume("disk2s3");
  named.volumeName = "A%@";
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  ops->clickedVolumeItem(named, SideBarRightClickMenuActionType::format);
  auto* format = sheet<FormatDiskAlertViewController>();
  ASSERT_NE(format, nullptr);
  QTest::keyClicks(format->nameValueTextField(), "B");
  click(format->continueButton());
  auto* progress = sheet<FormatDiskProgressAlertViewController>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->titleTextView()->toPlainText(), "Erasing 'A%@' and creating 'B'");
  EXPECT_EQ(waitEnd(ended), 100);
  click(progress->finishButton());
}

TEST_F(DiskMenuOperationsOnMacsim, EjectTheStickAndItLeavesTheDiskList) {
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  const auto stick = disk("disk3");
  ASSERT_TRUE(stick);
  ops->clickedDiskItem(*stick, {"disk3s1"}, SideBarRightClickMenuActionType::eject);
  auto* eject = sheet<EjectDiskAlertViewController>();
  ASSERT_NE(eject, nullptr);
  EXPECT_TRUE(eject->contentTextView()->toPlainText().contains(QString::fromStdString(stick->diskName.value_or(""))));
  click(eject->yesButton());
  EXPECT_FALSE(eject->noButton()->isEnabled());
  EXPECT_EQ(waitEnd(ended), 100);
  EXPECT_EQ(sheet<EjectDiskAlertViewController>(), nullptr);
  EXPECT_EQ(sheet<ErrorAlertViewController>(), nullptr);
  // The device model's next scan drops it, and with it the sidebar's row.
  QTRY_VERIFY_WITH_TIMEOUT(!disk("disk3"), 20000);
}

TEST_F(DiskMenuOperationsOnMacsim, EncryptedFormatThenMountWithWrongAndRightPassword) {
  const QByteArray secret = "pw 'Sesame 7";
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);

  // Format disk2s4 as encrypted APFS: the password sheet comes over the format sheet.
  ops->clickedVolumeItem(volume("disk2s4"), SideBarRightClickMenuActionType::format);
  auto* format = sheet<FormatDiskAlertViewController>();
  ASSERT_NE(format, nullptr);
  QTest::keyClicks(format->nameValueTextField(), "Vault");
  click(format->fileSystemButton());
  const int encrypted = static_cast<int>(format->fileSystemListView()->dataSourceArray().indexOf("APFS (Encrypted)"));
  ASSERT_GE(encrypted, 0);
  format->clickedListViewIndex(format->fileSystemListView(), encrypted);
  auto* password = sheet<FormatDiskPasswordAlertViewController>();
  ASSERT_NE(password, nullptr);
  QTest::keyClicks(password->passwordValueLabel(), QString::fromUtf8(secret));
  QTest::keyClicks(password->verifyValueLabel(), QString::fromUtf8(secret));
  QTest::keyClicks(password->hintTextView(), "the usual hint");
  click(password->chooseButton());
  EXPECT_EQ(sheet<FormatDiskPasswordAlertViewController>(), nullptr);
  EXPECT_TRUE(alertShowing()) << "the format sheet is still up";
  click(format->continueButton());
  auto* progress = sheet<FormatDiskProgressAlertViewController>();
  ASSERT_NE(progress, nullptr);
  ASSERT_EQ(waitEnd(ended), 100);
  click(progress->finishButton());

  // Lock it through the unmount sheet.
  std::string vault;
  for (const auto& d : device->GetAllDiskInfo()) {
    for (const auto& v : d.pArrVolume) {
      if (v.volumeName == "Vault") vault = v.diskIdentifier.value_or("");
    }
  }
  ASSERT_FALSE(vault.empty());
  ops->clickedVolumeItem(volume(vault), SideBarRightClickMenuActionType::umount);
  auto* unmount = sheet<EjectDiskAlertViewController>();
  ASSERT_NE(unmount, nullptr);
  click(unmount->yesButton());
  ASSERT_EQ(waitEnd(ended), 100);
  UIVolumeEntry locked = volume(vault);
  locked.bEncrypted = true;

  // A wrong password: the sheet stays with its text and the error says why.
  ops->clickedVolumeItem(locked, SideBarRightClickMenuActionType::mount);
  auto* mount = sheet<MountDiskAlertViewController>();
  ASSERT_NE(mount, nullptr);
  QTest::keyClicks(mount->passwordTextField(), "wrong one");
  click(mount->okButton());
  EXPECT_FALSE(mount->okButton()->isEnabled());
  EXPECT_LT(waitEnd(ended), 0);
  auto* error = sheet<ErrorAlertViewController>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->contentTextView()->toPlainText(), "OS system mount volume failed");
  EXPECT_EQ(sheet<MountDiskAlertViewController>(), mount);
  EXPECT_EQ(mount->passwordTextField()->text(), "wrong one");
  EXPECT_TRUE(mount->okButton()->isEnabled());
  click(error->okButton());
  EXPECT_EQ(sheet<ErrorAlertViewController>(), nullptr);
  EXPECT_TRUE(alertShowing());

  // The right one mounts it and closes the sheet.
  mount->passwordTextField()->clear();
  QTest::keyClicks(mount->passwordTextField(), QString::fromUtf8(secret));
  click(mount->okButton());
  EXPECT_EQ(waitEnd(ended), 100);
  EXPECT_EQ(sheet<MountDiskAlertViewController>(), nullptr);
  EXPECT_FALSE(alertShowing());
  const auto record = machine.machine();
  EXPECT_FALSE(volume(vault).mountPoint.value_or("").empty());

  // The password is nowhere: not in the defaults, the logs or the tool calls.
  const QString home = QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME")).path();
  EXPECT_TRUE(filesHolding(home, secret).isEmpty()) << filesHolding(home, secret).join(", ").toStdString();
  EXPECT_TRUE(filesHolding(QString::fromStdString(machine.path("")), secret).isEmpty());
  EXPECT_TRUE(filesHolding(QString::fromStdString(machine.path("")), "Sesame").isEmpty());
}

TEST_F(DiskMenuOperationsOnMacsim, AFailingDiskToolShowsItsFailure) {
  QSignalSpy ended(ops.get(), &DiskMenuOperations::taskEnded);
  machine.injectFault("diskutil", {"rename", "*"}, 1, "", "Error: simulated\n");
  ops->clickedVolumeItem(volume("disk2s3"), SideBarRightClickMenuActionType::rename);
  auto* rename = sheet<RenameDiskAlertViewController>();
  ASSERT_NE(rename, nullptr);
  QTest::keyClicks(rename->renameTextField(), "Other");
  click(rename->okButton());
  EXPECT_LT(waitEnd(ended), 0);
  EXPECT_EQ(sheet<RenameDiskAlertViewController>(), nullptr);
  auto* error = sheet<ErrorAlertViewController>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->contentTextView()->toPlainText(), "OS system rename volume failed");
  EXPECT_TRUE(alertShowing());
  click(error->okButton());
  EXPECT_FALSE(alertShowing());

  // A failed erase is shown as failed, with its text.
  machine.injectFault("diskutil", {"eraseVolume", "*"}, 1, "", "Error: simulated\n");
  ops->showFormatDiskAlert(volume("disk2s3"), {{"ExFAT", "ExFAT", false}});
  auto* format = sheet<FormatDiskAlertViewController>();
  ASSERT_NE(format, nullptr);
  QTest::keyClicks(format->nameValueTextField(), "X");
  click(format->continueButton());
  auto* progress = sheet<FormatDiskProgressAlertViewController>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(waitEnd(ended), -0x1070016);
  EXPECT_TRUE(progress->hasFailed());
  EXPECT_TRUE(progress->descTextView()->toPlainText().contains("OS system erase volume failed"));
  EXPECT_TRUE(progress->finishButton()->isEnabled());
}

TEST_F(DiskMenuOperationsOnMacsim, ABusyDiskIsRefusedAndNothingRuns) {
  tasks->AddTaskDisk(424242, "disk2");
  machine.clearCalls();
  ops->clickedVolumeItem(volume("disk2s2"), SideBarRightClickMenuActionType::rename);
  auto* rename = sheet<RenameDiskAlertViewController>();
  ASSERT_NE(rename, nullptr);
  QTest::keyClicks(rename->renameTextField(), "Busy");
  click(rename->okButton());
  auto* error = sheet<ErrorAlertViewController>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->contentTextView()->toPlainText(), DiskMenuOperations::failureText(TaskModule::kDiskBusy));
  EXPECT_EQ(sheet<RenameDiskAlertViewController>(), nullptr);
  for (const auto& call : machine.calls()) EXPECT_EQ(call.dump().find("rename"), std::string::npos);
  tasks->RemoveTaskDisk(424242);
}

}  // namespace
