// AppShellFixture: the application delegate on a macsim demo machine, with
// the real device model and task module, and everything else of its own:
// settings in memory, notification centres, a recording status bar, a fake
// NTFS write service, the dialogs' hooks recorded, and a quit that is only
// counted. The window scenes are the application's (registerAppScenes) plus
// plain windows for the dialogs that are not built in.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "App/AppDelegate.h"
#include "App/AppScenes.h"
#include "Shared/Defaults.h"
#include "App/ListHolders.h"
#include "App/RecordingStatusBar.h"
#include "App/ShellDialogs.h"
#include "FuncLayer/Config/Config.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "Kit/Nib.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/MainThreadWatch.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"
#include "Platform/Power.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace vctest {

// A window standing in for a dialog that is not built in.
class PlainWindow : public QWidget {
 public:
  explicit PlainWindow(const QString& name) {
    setObjectName(name);
    resize(260, 200);
  }
};

// Counts the starts and stops; stop answers `stopAnswer`. Either one made
// on the main thread is counted apart: it would freeze the window.
class CountingNfsService : public TwkNfsService {
 public:
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string&) override { return std::nullopt; }
  int32_t getNfsVolumeStatus(const std::string&) override { return -1; }
  int64_t unmountNfsVolume(const std::string&) override { return kUnmountNoServer; }
  void start_nfs_service() override {
    ++starts;
    if (vc::MainThreadWatch::onMainThread()) ++onMainThread;
  }
  int32_t stop_nfs_service() override {
    ++stops;
    if (vc::MainThreadWatch::onMainThread()) ++onMainThread;
    return stopAnswer;
  }
  std::atomic<int> starts{0}, stops{0}, onMainThread{0};
  std::atomic<int32_t> stopAnswer{0};
};

class AppShellFixture : public ::testing::Test {
 protected:
  AppShellFixture()
      : machine(MacsimMachine::Kind::Demo),
        store(nullptr),
        defaults(store),
        distributed(runFolder()),
        remoteClient(remoteEnvironment()),
        remote(remoteFacadeEnvironment()),
        updates(updateEnvironment()) {}

  ~AppShellFixture() override {
    delegate.reset();
    vc::kit::Scheduler::setShared(nullptr);
  }

  std::string runFolder() {
    std::string folder = tmp / "run";
    ::mkdir(folder.c_str(), 0700);
    return folder;
  }

  VxqFirebaseMan::Environment remoteEnvironment() {
    writeFile(tmp / "remote.json", "{}");
    VxqFirebaseMan::Environment env;
    const std::string source = tmp / "remote.json";
    env.createConfig = [source] { return std::make_unique<RemoteConfigClient>(RemoteConfigClient::Options{source}); };
    env.dataFolder = [this] { return tmp / "remote"; };
    return env;
  }

  TwkOnlineFireBaseCfg::Environment remoteFacadeEnvironment() {
    TwkOnlineFireBaseCfg::Environment env;
    env.client = &remoteClient;
    return env;
  }

  // The update information is the file "update.ini" of the test's folder.
  TwkUpdateMan::Environment updateEnvironment() {
    TwkUpdateMan::Environment env;
    env.address = [this](const std::string&) { return noUpdateAddress ? std::string() : tmp / "update.ini"; };
    env.appVersion = "1.0.0";
    env.appBuild = "1";
    return env;
  }

  AppEnvironment environment() {
    AppEnvironment env;
    env.arguments = {"volcraft", "--fromloader"};
    env.executablePath = tmp / "bin/volcraft";
    env.instanceFolder = runFolder();
    env.defaults = &defaults;
    env.center = &center;
    env.distributed = &distributed;
    env.taskModule = &tasks;
    env.config = &config;
    env.remoteConfig = &remote;
    env.updateMan = &updates;
    env.coreService = &core;
    env.nfsService = [this]() -> std::shared_ptr<TwkNfsService> {
      if (realNfs) return realNfs;
      return nfs;
    };
    env.statusBar = statusBar;
    env.storyboard = &storyboard;
    env.dialogs = &dialogs;
    env.forceQuit = [this] { ++quits; };
    env.machineDescription = [] {
      MacDevInfoEntry e;
      e.model = "MacBook Pro";
      e.cpu_chip = "Simulated CPU";
      e.ram_size = "16 GB";
      return e;
    };
    if (!realSmartDriver) {
      env.loadATASmartDriver = [this] {
        ++driverLoads;
        return std::string("notInstalled");
      };
    }
    env.appSupportPath = [this] { return support(); };
    return env;
  }

  std::string support() {
    std::string folder = tmp / "support";
    ::mkdir(folder.c_str(), 0700);
    return folder;
  }

  // Makes the delegate with the scenes; `launch` runs the start-up sequence.
  AppDelegate& makeDelegate(bool launch = true) {
    delegate = std::make_unique<AppDelegate>(environment());
    registerAppScenes(storyboard, dialogs, *delegate);
    for (const char* scene : {"AboutWC", "SettingWC", "FeedbackWC", "EnsureCloseWC", "UpdateWC", "UpdateSuccessWC",
                              "UpdateFaildWC"}) {
      const QString id = QString::fromLatin1(scene);
      if (realConfirmExit && id == QLatin1String("EnsureCloseWC")) continue;
      const QString board = id.startsWith("Update") ? QStringLiteral("Update") : id.chopped(2);
      storyboard.add(board, id, [id]() -> std::unique_ptr<QObject> { return std::make_unique<PlainWindow>(id); });
    }
    auto configureReal = dialogs.configureConfirmExit;
    dialogs.configureConfirmExit = [this, configureReal](QWidget* window, const QString& text,
                                                         std::function<void(ConfirmExitChoice)> answer) {
      confirmWindow = window;
      confirmText = text;
      confirmAnswer = answer;
      if (realConfirmExit) configureReal(window, text, std::move(answer));
    };
    dialogs.configureNewVersion = [this](QWidget*, const NewVersionContent& content) { newVersion = content; };
    dialogs.configureCheckFailed = [this](QWidget*, const char* reason) { checkFailedReason = reason; };
    if (launch) delegate->applicationDidFinishLaunching();
    return *delegate;
  }

  // Waits until the start-up group has posted "fetchAllDisk".
  bool waitForFirstList() {
    return QTest::qWaitFor([this] { return fetchAllDiskPosts > 0; }, 60000);
  }

  void watchFetchAllDisk() {
    tokens.push_back(center.addObserver("fetchAllDisk", [this](const vc::Notification&) { ++fetchAllDiskPosts; }));
  }

  TempDir tmp;
  MacsimMachine machine;
  ReportCapture reports;
  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  vc::DistributedNotificationCenter distributed;
  VxqFirebaseMan remoteClient;
  TwkOnlineFireBaseCfg remote;
  TwkUpdateMan updates;
  TaskModule tasks;
  Config config;
  vc::Power power;
  TwkCoreService core{&power};
  std::shared_ptr<CountingNfsService> nfs = std::make_shared<CountingNfsService>();
  std::shared_ptr<TwkNfsService> realNfs;  // when set, the shell's service instead of `nfs`
  std::shared_ptr<RecordingStatusBar> statusBar = std::make_shared<RecordingStatusBar>();
  vc::kit::Storyboard storyboard;
  ShellDialogs dialogs;
  std::atomic<int> quits{0};
  bool realSmartDriver = false;
  bool realConfirmExit = false;  // the application's confirm-exit window, answered by its buttons
  std::atomic<bool> noUpdateAddress{false};
  std::string checkFailedReason;  // the last one the check-failed notice was given  // the shell's own SMART driver load instead of a counter
  std::atomic<int> driverLoads{0};
  std::atomic<int> fetchAllDiskPosts{0};
  std::vector<vc::ObserverToken> tokens;

  QWidget* confirmWindow = nullptr;
  QString confirmText;
  std::function<void(ConfirmExitChoice)> confirmAnswer;
  std::optional<NewVersionContent> newVersion;

  std::unique_ptr<AppDelegate> delegate;
};

}  // namespace vctest
