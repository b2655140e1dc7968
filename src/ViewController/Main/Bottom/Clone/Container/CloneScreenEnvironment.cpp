#include "ViewController/Main/Bottom/Clone/Container/CloneScreenEnvironment.h"

#include "Shared/Defaults.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/Scheduler.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

CloneScreenEnvironment CloneScreenEnvironment::resolved() const {
  CloneScreenEnvironment env = *this;
  if (!env.center) env.center = &vc::NotificationCenter::defaultCenter();
  if (!env.defaults) env.defaults = &Defaults::standard();
  if (!env.presenter) env.presenter = &SheetPresenter::shared();
  if (!env.scheduler) env.scheduler = &vc::kit::Scheduler::shared();
  if (!env.taskModule) env.taskModule = &TaskModule::sharedInstance();
  if (!env.deviceModule) env.deviceModule = [] { return std::shared_ptr<DeviceModule>(); };
  if (!env.fetcher) env.fetcher = SidebarDataFetcher::shared();
  if (!env.openShutDownCountdown) env.openShutDownCountdown = [] { ShutDownWindowController::openNew(); };
  return env;
}

QString CloneScreenEnvironment::text(const QString& english) const {
  return defaults ? localize(english, *defaults, vc::kit::Bundle::main()) : localize(english);
}

QString CloneScreenEnvironment::text(const char* english) const { return text(QString::fromUtf8(english)); }
