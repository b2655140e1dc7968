// The installer maker's screens on the demo machine: the macOS choice while
// loading, with an empty catalog (the no-system tips) and with its grid; a
// local installer accepted (the USB step for it) and refused; the USB step
// empty, full, with a disk too small and asking before the erase; the
// progress step while downloading and while writing; success and failure.
#include <QCoreApplication>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/SharedEnums.h"
#include "Shared/UserInfoKeys.h"
#include "DemoMachine.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/Model/OSListDataFetcher.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerCloningViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerFailedViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectOSViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSelectUSBViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSuccessViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

std::shared_ptr<const MacOsProductEntry> product(const char* name, const char* version) {
  auto p = std::make_shared<MacOsProductEntry>();
  p->osName = name;
  p->osVersion = version;
  p->buildVer = "23G93";
  p->fileSize = 13'000'000'000;
  return p;
}

struct Demo {
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  vc::NotificationCenter center;
  SheetPresenter presenter{defaults};
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule tasks;
  std::shared_ptr<SidebarDataFetcher> disks = std::make_shared<SidebarDataFetcher>(center, defaults);
  std::shared_ptr<OSListDataFetcher> products = std::make_shared<OSListDataFetcher>(center);
  Demo() {
    if (demoMachine().isEmpty()) return;
    disks->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    tasks.SetDeviceModule(device);
  }
  OSInstallerScreenEnvironment env() {
    OSInstallerScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.taskModule = &tasks;
    e.disks = disks;
    e.products = products;
    auto d = device;
    e.deviceModule = [d] { return d; };
    e.openShutDownCountdown = [] {};
    e.chooseInstaller = [](QWidget*, const OSInstallerScreenEnvironment::ChoiceHandler&) {};
    return e;
  }
  void list(bool full) {
    products->addOSEntryDataArray(full ? OSListDataFetcher::ProductList{
                                             product("macOS Sonoma", "14.6.1"), product("macOS Ventura", "13.6.9"),
                                             product("macOS Monterey", "12.7.6"), product("macOS Big Sur", "11.7.10"),
                                             product("macOS Catalina", "10.15.7")}
                                       : OSListDataFetcher::ProductList{});
  }
};

Demo& demo() {
  static Demo d;
  return d;
}

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QImage shot(QWidget& screen) {
  screen.resize(940, 720);
  screen.show();
  settle();
  QImage image = screen.grab().toImage();
  screen.hide();
  return image;
}

QImage selectOS(int state) {  // 0 loading, 1 empty, 2 grid
  demo().list(state == 2);
  OSInstallerSelectOSViewController screen(demo().env());
  if (state > 0) screen.viewWillAppear();
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The USB step with a source handed over; `choose` picks the card of that disk name.
QImage selectUSB(bool local, const QString& path, bool empty, const std::string& choose = {}) {
  Demo& d = demo();
  OSInstallerScreenEnvironment env = d.env();
  if (empty) {
    env.disks = std::make_shared<SidebarDataFetcher>(d.center, d.defaults);
    std::vector<UIDiskEntry> internalOnly;
    for (const UIDiskEntry& disk : d.disks->getLatestDiskEntry())
      if (!disk.isExternal) internalOnly.push_back(disk);
    env.disks->getSidebarAllDiskData(internalOnly);
  }
  QWidget window;
  window.resize(940, 720);
  auto* screen = new OSInstallerSelectUSBViewController(env, &window);
  screen->resize(940, 720);
  screen->viewWillAppear();
  if (local) {
    d.center.post(NotificationName::osInstallerSelectOSSendLocalInstallerPath,
                  {{UserInfoKey::localInstallerPathKey, path},
                   {UserInfoKey::osInstallerTypeKey, OSInstallerType::offline},
                   {UserInfoKey::osInstallerOsNameKey, QString()}});
  } else {
    d.center.post(NotificationName::osInstallerSelectOSSendOnlineEntry,
                  {{UserInfoKey::onlineInstallerEntryKey, product("macOS Sonoma", "14.6.1")},
                   {UserInfoKey::osInstallerTypeKey, OSInstallerType::online},
                   {UserInfoKey::osInstallerOsNameKey, QStringLiteral("macOS Sonoma")}});
  }
  window.show();
  settle();
  for (USBDeviceViewItem* card : screen->cards())
    if (card->entry().diskName == choose) screen->clickedSelectButton(card);
  settle();
  QImage image = window.grab().toImage();
  if (AlertViewController* sheet = screen->confirmation()) {
    image = sheet->grab().toImage();  // the question over the window
    d.presenter.dismiss(sheet);
  }
  screen->viewWillDisappear();
  return image;
}

QImage cloning(int64_t value, uint32_t code) {
  Demo& d = demo();
  OSInstallerCloningViewController screen(d.env());
  screen.viewWillAppear();
  screen.showProgress(value, code);
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

QImage success() {
  Demo& d = demo();
  OSInstallerSuccessViewController screen(d.env());
  screen.viewWillAppear();
  d.center.post(NotificationName::osInstallerCloningVCSendOsNameToSuccessVC,
                {{UserInfoKey::osInstallerOsNameKey, QStringLiteral("macOS Sonoma")}});
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

QImage failure(int64_t code) {
  Demo& d = demo();
  OSInstallerFailedViewController screen(d.env());
  screen.viewWillAppear();
  d.center.post(NotificationName::osInstallerFailed, {{UserInfoKey::osInstallerFailedReasonKey, code}});
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

GalleryRegistration installerScreens([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("installer/SelectOS/loading"), [] { return selectOS(0); });
  r.addImage(QStringLiteral("installer/SelectOS/emptyCatalog"), [] { return selectOS(1); });
  r.addImage(QStringLiteral("installer/SelectOS/grid"), [] { return selectOS(2); });
  r.addImage(QStringLiteral("installer/SelectUSB/full"), [] { return selectUSB(false, {}, false); });
  r.addImage(QStringLiteral("installer/SelectUSB/empty"), [] { return selectUSB(false, {}, true); });
  r.addImage(QStringLiteral("installer/SelectUSB/localInstallerAccepted"),
             [] { return selectUSB(true, QStringLiteral("/Users/demo/Downloads/Install macOS Sonoma.pkg"), false); });
  r.addImage(QStringLiteral("installer/SelectUSB/localInstallerRefused"), [] {
    return selectUSB(true, QString::fromLocal8Bit(qgetenv("HOME")), false, "USB 3.2 Flash Drive");
  });
  r.addImage(QStringLiteral("installer/SelectUSB/invalidInstallerSmallDisk"),
             [] { return selectUSB(false, {}, false, "USB Flash Disk"); });
  r.addImage(QStringLiteral("installer/SelectUSB/confirmErase"),
             [] { return selectUSB(false, {}, false, "USB 3.2 Flash Drive"); });
  r.addImage(QStringLiteral("installer/Progress/download"), [] { return cloning(37, 0x4007); });
  r.addImage(QStringLiteral("installer/Progress/write"), [] { return cloning(91, 0x4009); });
  r.addImage(QStringLiteral("installer/Success/normal"), [] { return success(); });
  r.addImage(QStringLiteral("installer/Failure/cancelled"), [] { return failure(-0x1050008); });
  r.addImage(QStringLiteral("installer/Failure/downloadFailed"), [] { return failure(-0x1050001); });
});

}  // namespace
