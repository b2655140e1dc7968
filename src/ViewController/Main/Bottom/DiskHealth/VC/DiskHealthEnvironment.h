// DiskHealthEnvironment: what the health screen works with, handed in by the
// main window so that a test can give its own. Every empty member takes the
// process's own, named beside it (withDefaults).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"

class Defaults;
class DiskHealthCore;
class SheetPresenter;
namespace vc {
class NotificationCenter;
}
namespace vc::kit {
class Scheduler;
}

struct DiskHealthEnvironment {
  vc::NotificationCenter* center = nullptr;  // NotificationCenter::defaultCenter()
  Defaults* defaults = nullptr;              // Defaults::standard()
  SheetPresenter* presenter = nullptr;       // SheetPresenter::shared()
  vc::kit::Scheduler* scheduler = nullptr;   // Scheduler::shared()
  // The side bar's disks, external first; empty: SidebarDataFetcher::shared().
  std::function<std::vector<UIDiskEntry>()> sidebarDisks;
  // The running system's volume; empty: none.
  std::function<std::optional<std::string>()> runningOSVolume;
  // The screen's own SMART engine; empty: a new DiskHealthCore.
  std::function<std::unique_ptr<DiskHealthCore>()> makeHealthCore;
  // The class operations of DiskHealthCore by default.
  std::function<bool(const std::string& systemVolume)> checkSIPStatus;
  std::function<bool()> checkATASmartDriverIsRunning;
  std::function<bool()> installATASmartDriver;
  std::function<void()> loadATASmartDriver;
  // The two setup guides, shown centred; empty: nothing.
  std::function<void()> showSettingGuide1;
  std::function<void()> showSettingGuide2;
  // Usage reports (page, event, attribute); empty: HomeInfo::sendInfo.
  std::function<void(const std::string&, const std::string&, const std::string&)> sendInfo;

  DiskHealthEnvironment withDefaults() const;
};
