#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"

#include "Shared/Defaults.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Alert/SheetPresenter.h"

EntranceServices EntranceServices::standard(std::shared_ptr<DeviceModule> device) {
  EntranceServices s;
  s.center = &vc::NotificationCenter::defaultCenter();
  s.defaults = &Defaults::standard();
  s.presenter = &SheetPresenter::shared();
  s.coreService = &TwkCoreService::sharedInstance();
  if (!device) return s;
  s.diskOfVolume = [device](const std::string& volume) { return device->getDiskEntryByChildVolumeId(volume); };
  // One queue for both, so a resume never overtakes the pause before it.
  auto queue = std::make_shared<vc::SerialQueue>();
  s.pauseDevMonitor = [device, queue] { queue->async([device] { device->PauseDevMonitor(); }); };
  s.resumeDevMonitor = [device, queue] { queue->async([device] { device->ResumeDevMonitor(); }); };
  return s;
}

EntranceMainHop::EntranceMainHop(QObject* owner) : guard_(std::make_shared<Guard>()) { guard_->owner = owner; }

EntranceMainHop::~EntranceMainHop() {
  std::lock_guard lock(guard_->mutex);
  guard_->owner = nullptr;
}

std::function<void(std::function<void()>)> EntranceMainHop::poster() const {
  return [guard = guard_](std::function<void()> job) {
    std::lock_guard lock(guard->mutex);
    if (guard->owner) QMetaObject::invokeMethod(guard->owner, std::move(job), Qt::QueuedConnection);
  };
}
