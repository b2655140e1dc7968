/*
 * Fills the gaps in the given environment with the process-wide services, then starts the
 * application from the main thread and hands slow work to background queues. Two start-up
 * branches, the remote configuration and the first disk read, each enter dispatchGroup_ on the
 * main thread and leave it from a background job; the group's notify then posts fetchedAllDisk
 * through mainHop_. Jobs that touch the delegate from elsewhere are wrapped by gate_, which the
 * destructor closes before it takes anything down. The device model is shared with later code
 * through a locked weak handle, so that code need not hold the delegate.
 */
#include "App/AppDelegate.h"

#include <QCoreApplication>
#include <QScreen>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Shared/Defaults.h"
#include "App/ExitRoad.h"
#include "App/ListHolders.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/Model/OSListDataFetcher.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"
#include "Shared/NotificationNames.h"
#include "App/StatusItem.h"
#include "App/TrayStatusBar.h"
#include "App/WindowManager.h"
#include "View/MainWindow.h"
#include "FuncLayer/Config/Config.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/LibDiskHealth/SmartDriverSetup.h"
#include "FuncLayer/Log/OcLog.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "Kit/QtMainQueue.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"
#include "Platform/MainThreadWatch.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Tools/ConsoleLog.h"

namespace {

// Set by the constructor and cleared by the destructor; AppDelegate::shared() reads it without a
// lock.
AppDelegate* sharedDelegate = nullptr;  // main thread only

// readlink() writes no terminating zero, so the string is built from the returned length. On
// failure the result is empty, and runLoader() then looks in the current folder.
std::string ownExecutable() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// Whatever the caller has set stays; only empty members get a default. The order matters: the disk
// and installer lists further down dereference `center` and `defaults`, which must be filled by
// then.
AppEnvironment resolved(AppEnvironment e) {
  if (e.arguments.empty()) {
    for (const QString& a : QCoreApplication::arguments()) e.arguments.push_back(a.toStdString());
  }
  if (e.executablePath.empty()) e.executablePath = ownExecutable();
  if (!e.defaults) e.defaults = &Defaults::standard();
  if (!e.center) e.center = &vc::NotificationCenter::defaultCenter();
  if (!e.distributed) e.distributed = &vc::DistributedNotificationCenter::defaultCenter();
  if (!e.background) e.background = &vc::Dispatch::global();
  if (!e.runner) e.runner = &vc::ProcessRunner::shared();
  if (!e.makeDeviceModule) {
    e.makeDeviceModule = [] {
      // The engine's own test tells a BitLocker volume, whatever table it is in.
      DeviceModule::Services services;
      services.bitLocker = BitLockerDetector::Engine();
      return std::make_shared<DeviceModule>(std::move(services));
    };
  }
  if (!e.taskModule) e.taskModule = &TaskModule::sharedInstance();
  if (!e.config) e.config = &Config::sharedInstance();
  if (!e.remoteConfig) e.remoteConfig = &TwkOnlineFireBaseCfg::sharedInstance();
  if (!e.updateMan) e.updateMan = &TwkUpdateMan::sharedInstance();
  if (!e.coreService) e.coreService = &TwkCoreService::sharedInstance();
  // A function and not a pointer, so the service is first asked for when it is used; at start-up
  // that is on serviceQueue_.
  if (!e.nfsService) e.nfsService = [] { return TwkNfsService::sharedInstance(); };
  if (!e.diskList) e.diskList = std::make_shared<SidebarDataFetcher>(*e.center, *e.defaults);
  if (!e.installerList) e.installerList = std::make_shared<OSListDataFetcher>(*e.center);
  if (!e.statusBar) e.statusBar = std::make_shared<TrayStatusBar>();
  if (!e.storyboard) e.storyboard = &vc::kit::Storyboard::main();
  if (!e.dialogs) e.dialogs = &ShellDialogs::shared();
  if (!e.forceQuit) e.forceQuit = [] { TwkCoreService::forceQuitApp(); };
  if (!e.machineDescription) e.machineDescription = [] { return Hardware().getMacDevInfo(); };
  if (!e.loadATASmartDriver) {
    e.loadATASmartDriver = [] {
      return std::string(SmartDriverSetup::outcomeName(SmartDriverSetup::shared().loadATASmartDriver()));
    };
  }
  if (!e.appSupportPath) e.appSupportPath = [] { return TwkCoreService::getAppSupportPath(); };
  return e;
}

// The main queue as a queue for the start-up group's notify.
class DelegateQueue : public vc::Queue {
 public:
  explicit DelegateQueue(std::function<void(vc::Job)> post) : post_(std::move(post)) {}
  void async(vc::Job job) override { post_(std::move(job)); }

 private:
  std::function<void(vc::Job)> post_;
};

}  // namespace

// env_ is declared first in the class and so is built first; windows_ and instanceLock_ read from
// it while they are built.
AppDelegate::AppDelegate(AppEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(resolved(std::move(environment))),
      windows_(*env_.storyboard),
      instanceLock_(env_.instanceFolder),
      mainHop_(std::make_unique<DelegateQueue>([this](vc::Job job) { onMain(std::move(job)); })) {
  MainMenu::Actions actions;
  actions.aboutApp = [this](QAction*) { aboutApp(); };
  actions.updateApp = [this](QAction*) { updateApp(); };
  actions.settingApp = [this](QAction*) { settingApp(); };
  actions.quitApp = [this](QAction*) { quitApp(); };
  actions.feedback = [this](QAction*) { feedback(); };
  actions.changeLanguage = [this](QAction* item) { changeLanguage(item); };
  menu_ = std::make_unique<MainMenu>(std::move(actions));
  sharedDelegate = this;
}

// The order matters. Closing the gate first keeps wrapped callbacks from starting on a
// half-destroyed delegate; the handle is emptied next, so deviceModuleSource() gives null from
// here on. Only then is the device model detached from its change callback and shut down.
AppDelegate::~AppDelegate() {
  gate_.close();
  {
    std::lock_guard lock(deviceModuleHandle_->lock);
    deviceModuleHandle_->module.reset();
  }
  observers_.clear();
  if (deviceModule_) {
    deviceModule_->setDevChangeCallback(nullptr);
    deviceModule_->UninitEnv();
  }
  // A delegate made later may have taken this place already, and its entry must stay.
  if (sharedDelegate == this) sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

std::shared_ptr<DeviceModule> AppDelegate::deviceModule() const { return deviceModule_; }

// The returned function owns a share of the handle, so its mutex outlives the delegate. The handle
// holds the model weakly: callers get a strong pointer for as long as they keep it, or null.
std::function<std::shared_ptr<DeviceModule>()> AppDelegate::deviceModuleSource() const {
  return [handle = deviceModuleHandle_] {
    std::lock_guard lock(handle->lock);
    return handle->module.lock();
  };
}

void AppDelegate::onMain(std::function<void()> job) { vc::kit::postToMain(this, std::move(job)); }

std::string AppDelegate::appSupportPath() const { return env_.appSupportPath(); }

QString AppDelegate::localized(const char* english) const {
  return localize(QString::fromUtf8(english), *env_.defaults, vc::kit::Bundle::main());
}

// Both checks come before any window is made, and when one answers false the process has already
// been told to quit, so nothing more is started. The loader check goes first: a process that only
// runs the loader never takes the instance lock.
void AppDelegate::applicationDidFinishLaunching() {
  if (!checkLoadParams()) return;
  if (!checkRunOneInstance()) return;
  QWidget* main = mainWindowController();
  WindowManager::shared().setMainWindow(main);
  if (auto* window = qobject_cast<MainWindow*>(main)) window->setMenuBar(menu_->menuBar());
  showWindow(main);
  setStatusbar(env_.defaults->get(DefaultsKeys::showMenuBarIcon));
  initLanguageMenuItemState();
  initConfigAndAddDiskMonitorAndTaskModule();
  disableSleep();
  reopenApplicationNotification();
  // Runs before the settings observers below are added, so its own writes do not reach
  // isUserDefaultsChanged() through them.
  reStoreSomeState();
  observers_.push_back(env_.center->addObserver(NotificationName::languageChanged,
                                                [this](const vc::Notification&) { languageChanged(); }));
  // The language rule depends on these four keys only.
  for (const char* key : {DefaultsKeys::isTasking.key, DefaultsKeys::isAlertShowing.key,
                          DefaultsKeys::isSelectedDisk.key, DefaultsKeys::spaceAnalyzingVCNum.key}) {
    observers_.push_back(
        env_.defaults->store().observe(key, gate_.wrap([this](const std::string&) { isUserDefaultsChanged(); })));
  }
  startBackgroudInfoCollect();
  // Queued on the serial queue, so a stop asked for later on that queue runs after this start and
  // the window does not wait for it.
  serviceQueue_.async(gate_.wrap([this] { env_.nfsService()->start_nfs_service(); }));
}

// The flag may stand anywhere among the arguments but must match exactly. Without it this call
// blocks while the loader runs, for up to kLoaderTimeLimit, and then ends the process.
bool AppDelegate::checkLoadParams() {
  for (const std::string& argument : env_.arguments) {
    if (argument == kFromLoader) return true;
  }
  runLoader();
  env_.forceQuit();
  return false;
}

void AppDelegate::runLoader() {
  // The loader is sought beside the executable: /opt/app/bin/main gives the folder /opt/app/bin. A
  // path without a slash gives ".".
  const auto slash = env_.executablePath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : env_.executablePath.substr(0, slash);
  const std::string loader = folder + "/" + kLoaderFileName;
  struct stat st {};
  // Without a loader there is nothing to run; checkLoadParams() ends the process all the same.
  if (::stat(loader.c_str(), &st) != 0) return;
  vc::ProcessSpec spec;
  spec.program = loader;
  spec.args = {"--fromMainApp", "nohup", "&"};
  spec.stdoutMode = vc::ProcessSpec::Stream::Inherit;
  spec.stderrMode = vc::ProcessSpec::Stream::Inherit;
  spec.timeout = kLoaderTimeLimit;  // the loader waits for the window less long than this
  // No window exists yet and this process ends right after: nothing can freeze.
  vc::MainThreadWatch::Allowance beforeAnyWindow;
  const vc::ProcessResult result = env_.runner->run(spec);
  // Only a failed start is logged; how the loader ended is not looked at.
  if (!result.started) {
    ConsoleLog::info(QStringLiteral("An error occurred while trying to run the process: ") +
                     QString::fromStdString(result.startError));
  }
}

bool AppDelegate::checkRunOneInstance() {
  switch (instanceLock_.acquire()) {
    case vc::InstanceLock::State::Held:
      return true;
    case vc::InstanceLock::State::Unavailable:
      // Without a working lock the application prefers to start, at the price that a second
      // instance may run beside it.
      vc::SystemLog::write("The one-instance guard is not available; starting anyway");
      return true;
    case vc::InstanceLock::State::Taken:
      break;
  }
  // Must be posted before the quit. The running instance observes it in
  // reopenApplicationNotification() and shows its main window.
  env_.distributed->post(NotificationName::reopenApplication);
  env_.forceQuit();
  return false;
}

void AppDelegate::initConfigAndAddDiskMonitorAndTaskModule() {
  initConfig();
  addDiskMonitorAndTaskModule();
  // Registered only after both branches have entered the group. If the first branch finished very
  // early, the count could go 1, 0, 1, and a notify set in between would fire before the disks
  // were read.
  dispatchGroup_.notify(*mainHop_, [center = env_.center] { center->post(NotificationName::fetchedAllDisk); });
}

void AppDelegate::initConfig() {
  dispatchGroup_.enter();
  // When the configuration cannot be loaded or names no log path, the log is not opened here, but
  // the remote fetch below still goes ahead.
  if (env_.config->InitEnv()) {
    const auto& path = env_.config->GetLogConfig().logPath;
    if (path) OcLog::InitLog(*path);
  }
  // Set before the fetch starts, so an early answer is not missed. The success flag is ignored:
  // the update check and the installer list run after a failed fetch too, and the group is left
  // either way. The inner job is wrapped again because the delegate may go between the answer and
  // the job.
  env_.remoteConfig->setCallBack(gate_.wrap([this](bool) {
    env_.background->async(gate_.wrap([this] {
      checkAppUpdate();
      getOSList();
      dispatchGroup_.leave();
    }));
  }));
  env_.remoteConfig->startFetchFireBase();
}

void AppDelegate::addDiskMonitorAndTaskModule() {
  // Entered here and not in the background job, so the matching leave() in addDiskMonitor() cannot
  // come first. addDiskMonitor() must run before addTaskModule(), which passes on the model it
  // makes.
  dispatchGroup_.enter();
  addDiskMonitor();
  addTaskModule();
}

void AppDelegate::addDiskMonitor() {
  deviceModule_ = env_.makeDeviceModule();
  {
    std::lock_guard lock(deviceModuleHandle_->lock);
    deviceModuleHandle_->module = deviceModule_;
  }
  if (env_.handDeviceModuleToNtfs) env_.handDeviceModuleToNtfs(deviceModule_);
  // InitEnv() has to finish before the disks are read, and both may be slow, so they share one
  // background job. The group is left only after getDiskData() has returned.
  env_.background->async(gate_.wrap([this] {
    deviceModule_->InitEnv();
    getDiskData();
    dispatchGroup_.leave();
  }));
}

void AppDelegate::addTaskModule() {
  taskModule_ = env_.taskModule;
  // The background job may not have run InitEnv() yet, so the task module can receive a model that
  // is still being set up.
  taskModule_->SetDeviceModule(deviceModule_);
  // Captures the settings and not the delegate, because the task module may keep this callback
  // longer than the delegate lives.
  taskModule_->SetOsInstallerCallbck([defaults = env_.defaults](const std::string& bundleId) {
    defaults->set(DefaultsKeys::osName, QString::fromStdString(bundleId));
  });
}

void AppDelegate::disableSleep() {
  TwkCoreService& core = *env_.coreService;
  core.keepTaskRunningEvenScreenLock();
  core.preventSystemSleep();
  // pmset may take its whole time limit: never on the interface thread.
  env_.background->async(gate_.wrap([&core] { core.preventLaptopSleepWhenLidClose(); }));
}

// Delivered on the main queue because the handler shows a window.
void AppDelegate::reopenApplicationNotification() {
  observers_.push_back(env_.distributed->addObserver(
      NotificationName::reopenApplication,
      gate_.wrap([this](const std::string&, const std::map<std::string, std::string>&) { reopenApplication(); }),
      vc::Dispatch::main()));
}

void AppDelegate::reopenApplication() {
  showWindow(mainWindowController());
}

void AppDelegate::reStoreSomeState() { env_.defaults->resetStartupState(); }

void AppDelegate::startBackgroudInfoCollect() {
  // One job keeps these in order: the three reports go first, so a slow driver load does not hold
  // them up.
  env_.background->async(gate_.wrap([this] {
    aliyunlog_Info_Start();
    aliyunlog_Info_Userinfo();
    aliyunlog_Info_Device();
    loadDiskHealthDriver();
  }));
}

// The report follows the load so that it says what the load did.
void AppDelegate::loadDiskHealthDriver() {
  const std::string outcome = env_.loadATASmartDriver();
  // Freshly loaded and already running both count as success. An outcome of "running" reports
  // result "true" with driver "running"; any other outcome gives "false" and keeps its name as the
  // reason.
  const bool up = outcome == "loaded" || outcome == "running";
  const nlohmann::json attribute = {{"result", up ? "true" : "false"}, {"driver", outcome}};
  HomeInfo::sendInfo("DiskHealth", "Result_Start_DiskHealthBGS", attribute.dump(2));
  OcLog::Info("SMART driver at start-up: " + outcome);
}
