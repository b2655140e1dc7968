// The application's start-up on a simulated Mac: the disks are read by the
// real device model and reach the main window; device changes follow; the
// second instance only brings the first forward.
#include <QThread>

#include <filesystem>
#include <fstream>

#include "App/MarkerFile.h"
#include "mac_ntfs/app/TwkNfsServerService.h"
#include "Platform/DiskArbitration.h"
#include "Platform/Paths.h"
#include "Platform/PrivilegedLauncher.h"
#include "Platform/SystemLog.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "AppShellFixture.h"
#include "Kit/ItemTreeModel.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"

namespace {

using namespace vctest;
using Entry = WindowControllerRegistry::Entry;

std::vector<std::string> identifiers(const std::vector<UIDiskEntry>& disks) {
  std::vector<std::string> ids;
  for (const auto& d : disks) ids.push_back(d.diskIdentifier.value_or("?"));
  return ids;
}

// The sidebar's rows as shown, top to bottom.
QStringList sidebarLines(const MainViewController* main) {
  QStringList lines;
  for (int r = 0; r < main->sideBarOutlineView()->numberOfRows(); ++r)
    lines << main->sideBarOutlineView()->itemAtRow(r).data().toString();
  return lines;
}

MainViewController* mainView(AppDelegate& app) {
  auto* window = qobject_cast<MainWindowController*>(app.mainWindowController());
  return window ? window->contentViewController() : nullptr;
}

class AppStartup : public AppShellFixture {};

TEST_F(AppStartup, ReadsTheDisksAndTheFirstListReachesTheMainWindow) {
  defaults.set(DefaultsKeys::isTasking, true);  // left behind by an earlier run
  defaults.set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(2));
  watchFetchAllDisk();
  AppDelegate& app = makeDelegate();

  // The window is up before any disk is read; no other window was made.
  MainViewController* main = mainView(app);
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->window()->isVisible());
  for (Entry e : {Entry::about, Entry::setting, Entry::feedback, Entry::update, Entry::updateSuccess,
                  Entry::ensureClose, Entry::settingGuide1, Entry::settingGuide2}) {
    EXPECT_FALSE(app.windows().isMade(e));
  }
  EXPECT_EQ(defaults.get(DefaultsKeys::isTasking), false);
  EXPECT_EQ(defaults.get(DefaultsKeys::spaceAnalyzingVCNum), 0);

  ASSERT_TRUE(waitForFirstList());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->dataModelArray().empty(); }, 5000));
  // External disks first, each with its volumes.
  EXPECT_EQ(identifiers(app.environment().diskList->latestDiskList()),
            (std::vector<std::string>{"disk2", "disk3", "disk4", "disk5", "disk6", "disk0"}));
  EXPECT_TRUE(sidebarLines(main).contains("WINDATA"));
  QTest::qWait(300);
  EXPECT_EQ(fetchAllDiskPosts, 1);

  EXPECT_EQ(statusBar->shownCount(), 1);
  EXPECT_EQ(statusBar->items()[0]->image, "icon_statusBar");
  EXPECT_TRUE(statusBar->items()[0]->isTemplate);
  ASSERT_TRUE(QTest::qWaitFor([&] { return nfs->starts == 1; }, 5000));
  EXPECT_EQ(nfs->onMainThread, 0);  // started on a worker
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(power.active().size(), 3u);  // idle sleep, display sleep, disk idle
  ASSERT_TRUE(QTest::qWaitFor([&] { return driverLoads == 1; }, 10000));
}

// The real NTFS write service: started with the application (its log in the
// user's Logs folder, its disk-arbitration session registered with the
// machine), stopped by the quit; a start that fails is only logged.
TEST_F(AppStartup, TheNtfsWriteServiceRunsFromStartUpUntilQuit) {
  auto service = std::make_shared<TwkNfsServerService>(std::string(VC_BIN_DIR) + "/NFSServer");
  realNfs = service;
  watchFetchAllDisk();
  makeDelegate();
  ASSERT_TRUE(waitForFirstList());
  // Started on a worker: its session is registered a little later.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return service->server().driver_events() && service->server().driver_events()->registered(); }, 10000));
  EXPECT_TRUE(std::filesystem::exists(vc::Paths::logsFolder() + "/qmx_ntfs.log"));
  EXPECT_FALSE(vc::DiskArbitration::approveEject("disk2"));  // nothing served: the session approves

  delegate->menu().quitAppMenuItem->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
  EXPECT_FALSE(service->server().driver_events()->registered());
  EXPECT_EQ(service->unmountNfsVolume("disk2s4"), TwkNfsService::kUnmountNotHeld);
}

TEST_F(AppStartup, ANtfsWriteServiceThatCannotStartIsOnlyLogged) {
  // The Logs folder cannot be made: a file stands in its way.
  const std::string logs = vc::Paths::logsFolder();
  std::filesystem::create_directories(std::filesystem::path(logs).parent_path());
  std::ofstream(logs) << "not a folder";
  vc::SystemLog::Capture console;
  auto service = std::make_shared<TwkNfsServerService>(std::string(VC_BIN_DIR) + "/NFSServer");
  realNfs = service;
  watchFetchAllDisk();
  AppDelegate& app = makeDelegate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return console.contains(" Error Start Nfs Server, errCode:-1"); }, 5000));
  ASSERT_TRUE(waitForFirstList());
  EXPECT_TRUE(mainView(app)->window()->isVisible());
  // Later requests reach a server that is not running and fail at once.
  EXPECT_EQ(service->mountNfsVolume("disk2s4", "WINDATA", "disk2", "External Disk", std::nullopt).errorCode,
            TwkNfsService::kMountFailed);
  delegate->menu().quitAppMenuItem->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
}

TEST_F(AppStartup, ADeviceChangeReachesTheListOnTheMainThread) {
  watchFetchAllDisk();
  AppDelegate& app = makeDelegate();
  ASSERT_TRUE(waitForFirstList());
  MainViewController* main = mainView(app);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->dataModelArray().empty(); }, 5000));
  const qsizetype before = sidebarLines(main).size();
  std::atomic<int> changes{0};
  std::atomic<bool> offMain{false};
  tokens.push_back(center.addObserver("diskChanged", [&](const vc::Notification&) {
    if (QThread::currentThread() != qApp->thread()) offMain = true;
    ++changes;
  }));

  std::filesystem::copy_file(machine.path("images/stick.img"), machine.path("images/usb.img"));
  ASSERT_EQ(machine.attach(machine.path("images/usb.img")), "disk7");
  ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= 1; }, 60000));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(identifiers(app.environment().diskList->latestDiskList()),
            (std::vector<std::string>{"disk2", "disk3", "disk4", "disk5", "disk6", "disk7", "disk0"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sidebarLines(main).size() > before; }, 5000));
}

TEST_F(AppStartup, WithoutTheLoadersWordItRunsTheLoaderAndEnds) {
  std::filesystem::create_directories(tmp / "bin");
  const std::string loader = tmp / "bin/Tarnwick Volcraft";
  writeFile(loader, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (tmp / "loader-args") + "\"\n");
  ::chmod(loader.c_str(), 0755);

  const std::vector<std::vector<std::string>> starts = {
      {"volcraft"}, {"volcraft", "--fromloader=1"}, {"volcraft", "--FROMLOADER"}, {"volcraft", "x--fromloader"}};
  for (const auto& arguments : starts) {
    AppEnvironment env = environment();
    env.arguments = arguments;
    AppDelegate app(env);
    registerAppScenes(storyboard, dialogs, app);
    std::filesystem::remove(tmp / "loader-args");
    quits = 0;
    app.applicationDidFinishLaunching();
    EXPECT_EQ(quits, 1) << arguments.back();
    EXPECT_EQ(readFile(tmp / "loader-args"), "--fromMainApp|nohup|&|");  // waited for
    EXPECT_FALSE(app.windows().isMade(Entry::main));
  }

  // No loader beside the application: it just ends.
  std::filesystem::remove(loader);
  AppEnvironment env = environment();
  env.arguments = {"volcraft"};
  AppDelegate app(env);
  quits = 0;
  app.applicationDidFinishLaunching();
  EXPECT_EQ(quits, 1);
}

TEST_F(AppStartup, ASecondInstanceBringsTheFirstForwardAndEnds) {
  AppDelegate& first = makeDelegate();
  QWidget* window = first.mainWindowController();
  ASSERT_TRUE(window);
  window->close();
  ASSERT_FALSE(window->isVisible());

  // The second start shares the user's instance folder but has a centre of its own.
  vc::DistributedNotificationCenter secondCenter(runFolder());
  AppEnvironment env = environment();
  env.distributed = &secondCenter;
  int secondQuits = 0;
  env.forceQuit = [&] { ++secondQuits; };
  AppDelegate second(env);
  second.applicationDidFinishLaunching();
  EXPECT_EQ(secondQuits, 1);
  EXPECT_FALSE(second.windows().isMade(Entry::main));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));
  EXPECT_EQ(quits, 0);
}

// Runs what it is given without asking for rights: macsim's tools need none.
class PlainLauncher : public vc::PrivilegedLauncher {
 public:
  PlainLauncher() { setShared(this); }
  ~PlainLauncher() override { setShared(nullptr); }
  vc::ProcessResult run(const vc::ProcessSpec& spec) override { return vc::ProcessRunner::shared().run(spec); }
};

TEST_F(AppStartup, TheSmartDriverIsLoadedAtStartUpAndTheReportSaysSo) {
  PlainLauncher launcher;
  const std::string driver = vc::Paths::extensionsFolder() + "/SATSMARTDriver.kext";
  ASSERT_TRUE(vc::Paths::makeFolders(driver + "/Contents"));
  vctest::writeFile(driver + "/Contents/Info.plist",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                    "<string>com.binaryfruit.driver.SATSMARTDriver</string></dict></plist>");
  // Installed and allowed by the user before, not loaded since.
  nlohmann::json m = machine.machine();
  m["system"]["allowedKexts"] = {"com.binaryfruit.driver.SATSMARTDriver"};
  machine.writeMachine(m);
  realSmartDriver = true;
  watchFetchAllDisk();
  makeDelegate();
  nlohmann::json report;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& r : reports.take())
          if (r.activity == "Result_Start_DiskHealthBGS") report = ReportCapture::attribute(r);
        return !report.is_null();
      },
      20000));
  EXPECT_EQ(report["result"], "true");
  EXPECT_EQ(report["driver"], "loaded");
  int loads = 0;
  for (const nlohmann::json& call : machine.calls())
    if (call.value("tool", std::string()) == "kextload") {
      ++loads;
      EXPECT_EQ(call["argv"], nlohmann::json::array({driver}));
    }
  EXPECT_EQ(loads, 1);
}

TEST_F(AppStartup, TheFirstRunReportIsSentOncePerInstallation) {
  watchFetchAllDisk();
  makeDelegate();
  std::vector<std::string> activities;
  nlohmann::json start, device;
  auto count = [&](const std::string& a) { return std::count(activities.begin(), activities.end(), a); };
  // The driver's report, sent after its load, ends the start-up collection.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const auto& r : reports.take()) {
          activities.push_back(r.activity);
          if (r.activity == "Info_Start") start = ReportCapture::attribute(r);
          if (r.activity == "Info_Device") device = ReportCapture::attribute(r);
        }
        return count("Result_Start_DiskHealthBGS") > 0;
      },
      20000));
  EXPECT_EQ(driverLoads, 1);
  EXPECT_EQ(count("Info_Start"), 1);
  EXPECT_EQ(count("Info_Userinfo"), 1);
  EXPECT_EQ(count("Info_Device"), 1);
  EXPECT_EQ(count("Result_Start_DiskHealthBGS"), 1);
  EXPECT_EQ(start["isPortable"], false);
  EXPECT_EQ(device["GPU"], "");  // absent in the description: empty, never null
  EXPECT_EQ(device["model"], "MacBook Pro");

  // The marker keeps the language and the cleared flag; the next start sends no user report.
  std::optional<vc::PlistValue> marker = MarkerFile(support()).load();
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->string(MarkerFile::kLanguageCode), "en");
  EXPECT_FALSE(marker->boolean(MarkerFile::kIsFirstSetUpRun));
  vc::MainThreadWatch::Allowance direct;  // the report itself, asked for by the test
  delegate->aliyunlog_Info_Userinfo();
  for (const auto& r : reports.take()) EXPECT_NE(r.activity, "Info_Userinfo");
}

}  // namespace
