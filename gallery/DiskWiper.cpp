// The disk wiper's steps on the demo machine with the real device model: the
// target list by disks, by containers and empty; the method grid, with the
// blank-area box on for the stick's FAT32 volume and locked off for the
// whole stick, and the warning each asks; a run in its second pass; the
// success and failure steps; and the tiles, rows and segmented control on
// their own.
#include <QCoreApplication>
#include <QEnterEvent>

#include "FuncLayer/LibDiskWiper/DiskWiper.h"
#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "DemoMachine.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Stage.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/WipeChoice.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperResultViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectDiskViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperSelectWipeMethodViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperWipingViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/DiskWiperTableRowView.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/QxzSegmentedControl.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/WiperMethodView.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

// The services that the wiper screens share, standing in for the application's own. Members are
// initialised in the order written, and later ones are built on earlier ones: defaults on store,
// language and presenter on defaults, fetcher on center and defaults. Moving a line up past what
// it uses would hand over an object not yet built.
struct Demo {
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  vc::NotificationCenter center;
  SheetPresenter presenter{defaults};
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule tasks;
  std::shared_ptr<SidebarDataFetcher> fetcher = std::make_shared<SidebarDataFetcher>(center, defaults);
  Demo() {
    // With no demo machine the fetcher gets no disks and the task module no device, but the object
    // is still complete, so screens can be built on it and show what they have.
    if (demoMachine().isEmpty()) return;
    fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    tasks.SetDeviceModule(device);
  }
  // The environment borrows center, defaults, tasks and presenter as plain pointers, so it must
  // not outlive this object. The fetcher and the device module are shared pointers instead. A
  // caller can pass its own `list` to replace the fetcher; null means the demo's.
  CloneScreenEnvironment env(std::shared_ptr<SidebarDataFetcher> list = nullptr) {
    CloneScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.taskModule = &tasks;
    e.presenter = &presenter;
    e.fetcher = list ? list : fetcher;
    auto d = device;
    e.deviceModule = [d] { return d; };
    e.openShutDownCountdown = [] {};
    return e;
  }
  // The demo's stick, as the target list offers it.
  WipeChoice stick(DiskWiperMethodType method, const char* name) {
    WipeChoice c;
    // A disk of exactly 64 << 20 = 67,108,864 is taken wherever it stands in the list. An external
    // disk is taken only while nothing has been found, so it serves as a fallback that an exact
    // size found later replaces. If neither turns up, the choice has no disk.
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskSize == 64 << 20 || (d.isExternal && !c.disk)) c.disk = d;
    c.method = method;
    c.methodName = QString::fromLatin1(name);
    return c;
  }
  // The stick's FAT32 volume, as the container list offers it.
  WipeChoice stickVolume() {
    // Finds the volume by its name across the demo's disks. If several were called STICK the last
    // would win, and with none the choice keeps no volume. The type has to be container, since the
    // choice carries a volume and not a disk.
    WipeChoice c;
    c.type = DiskWiperType::container;
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (v.volumeName == "STICK") c.volume = v;
    c.method = DiskWiperMethodType::onePassZeros;
    c.methodName = QStringLiteral("One Pass Zeros");
    return c;
  }
};

// Built on the first call and kept until the program ends, which the borrowed pointers in env()
// need. It should not become a global object: its constructor reaches demoMachine(), which asks
// for the application's folder, and Qt can answer that only once the application object exists.
Demo& demo() {
  static Demo d;
  return d;
}

// Shows the screen, runs a few rounds of events and copies its pixels. Several rounds are run
// because handling one event can post another, such as a layout request. The image does not refer
// to the widget, so callers can let a local screen go afterwards.
QImage shot(QWidget& screen) {
  screen.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QImage image = screen.grab().toImage();
  screen.hide();
  return image;
}

QImage targets(bool containers, bool empty) {
  std::shared_ptr<SidebarDataFetcher> list;
  // A new fetcher that has never been given any disks makes the list empty, while the demo's own
  // fetcher keeps its disks for the other pictures.
  if (empty) list = std::make_shared<SidebarDataFetcher>(demo().center, demo().defaults);
  DiskWiperSelectDiskViewController screen(demo().env(list));
  screen.viewWillAppear();
  if (containers) {
    // Segment 1 is the second one, the containers. The change handler is then called directly, as
    // no user clicks here.
    screen.segmentedControl()->setSelectedSegment(1);
    screen.segmentedControlChanged();
  }
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

QImage methods(bool hovered) {
  DiskWiperSelectWipeMethodViewController screen(demo().env());
  screen.viewWillAppear();
  // The chosen target reaches the screen as a notification, the way the step before would send it.
  // A notification is not kept for later listeners, so the screen has to exist and have appeared
  // before the post.
  demo().center.post(NotificationName::diskWiperSendTarget,
                     {{UserInfoKey::wipeChoiceKey, demo().stick(DiskWiperMethodType::onePassZeros, "")}});
  screen.show();
  // Hovers the third tile through an enter event sent straight to it, so the real pointer plays no
  // part. With fewer than three tiles the picture is taken without a hover. The screen is shown
  // beforehand, and showing it again in shot() changes nothing.
  if (hovered && screen.tiles().size() > 2) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(screen.tiles()[2], &enter);
  }
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The method step for the stick's volume (the box can be on) or for the
// whole stick (only a whole wipe); `warning`: the sheet Next opens.
QImage scope(bool volume, bool warning) {
  DiskWiperSelectWipeMethodViewController screen(demo().env());
  screen.viewWillAppear();
  // Volume and disk targets go through the same notification; what the box allows follows from the
  // kind of target in the choice.
  const WipeChoice target = volume ? demo().stickVolume() : demo().stick(DiskWiperMethodType::onePassZeros, "");
  demo().center.post(NotificationName::diskWiperSendTarget, {{UserInfoKey::wipeChoiceKey, target}});
  if (!warning) return shot(screen);
  screen.show();
  // Presses Next without a click. The picture is then of the sheet and not of the screen, which is
  // why shot() is not used on this path.
  screen.nextButtonClicked();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // A null image is returned when Next opened no sheet.
  QImage image = screen.alertSheet() ? screen.alertSheet()->grab().toImage() : QImage();
  // The presenter belongs to the shared demo, so the sheet is dismissed there before this local
  // screen goes away.
  if (screen.alertSheet()) demo().presenter.dismiss(screen.alertSheet());
  screen.hide();
  screen.viewWillDisappear();
  return image;
}

QImage freeSpaceResult() {
  DiskWiperSuccessViewController screen(demo().env());
  screen.viewWillAppear();
  WipeChoice c = demo().stickVolume();
  // This flag alone turns the volume's choice into a wipe of its blank area. It is set on a local
  // copy, before the post.
  c.freeSpace = true;
  demo().center.post(NotificationName::diskWiperSuccessed, {{UserInfoKey::wipeChoiceKey, c}});
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// No task runs: the choice and the progress are handed to the screen directly, so the picture is
// the same each time. The secondPass picture passes 42 in pass 2, the verifying one 87 in pass 4.
QImage wiping(int64_t value, uint32_t pass) {
  DiskWiperWipingViewController screen(demo().env());
  screen.viewWillAppear();
  screen.showChoice(demo().stick(DiskWiperMethodType::uSDoD522022ME, "US DoD 5220.22-M(E)"));
  screen.showProgress(value, pass);
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The success and failure screens share a base class, so only the construction differs and the
// remaining steps go through one pointer.
QImage result(bool success) {
  std::unique_ptr<DiskWiperResultViewController> screen;
  if (success) screen = std::make_unique<DiskWiperSuccessViewController>(demo().env());
  else screen = std::make_unique<DiskWiperFailedViewController>(demo().env());
  screen->viewWillAppear();
  demo().center.post(NotificationName::diskWiperSuccessed,
                     {{UserInfoKey::wipeChoiceKey, demo().stick(DiskWiperMethodType::onePassZeros, "One Pass Zeros")}});
  QImage image = shot(*screen);
  screen->viewWillDisappear();
  return image;
}

// A wipe refused before its first write, or one the disk failed: the failure says why.
QImage refusedResult(DiskWiper::Code reason, const QString& detail = {}) {
  DiskWiperFailedViewController screen(demo().env());
  screen.viewWillAppear();
  // The reason travels as a negative number: the code is widened to 64 bits first and then
  // negated, so a code of 3 would be sent as -3. The pass is 0, also for a failed write. The
  // values are given as int64_t so that their stored type is explicit.
  vc::UserInfo info{{UserInfoKey::wipeChoiceKey, demo().stick(DiskWiperMethodType::onePassZeros, "One Pass Zeros")},
                    {UserInfoKey::diskWiperFailedReasonKey, -int64_t(reason)},
                    {UserInfoKey::diskWiperFailedPassKey, int64_t(0)}};
  // The detail is left out altogether when there is no text, so the entry is absent and not blank.
  // Of the pictures below, only the one for a failed write passes a detail.
  if (!detail.isEmpty()) info[UserInfoKey::diskWiperFailedDetailKey] = detail;
  demo().center.post(NotificationName::diskWiperFailed, info);
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// Searches the shared method list for the type and builds a tile from its model. The width is
// worked out from that model, so tiles can differ in width while their height is fixed. A type
// missing from the list gives a null pointer.
std::unique_ptr<QWidget> tile(DiskWiperMethodType type, bool chosen) {
  for (const DiskWiperMethodModel& m : DiskWiperMethodFetcher::shared().dataModelArray()) {
    if (m.wiperMethodType != type) continue;
    auto* view = new WiperMethodView;
    view->setWiperMethodModelData(m);
    view->setChosen(chosen);
    return stage(view, {WiperMethodView::widthFor(m), WiperMethodView::kHeight});
  }
  return nullptr;
}

GalleryRegistration diskWiper([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("diskWiper/SelectDisk/wholeDisks"), [] { return targets(false, false); });
  r.addImage(QStringLiteral("diskWiper/SelectDisk/containers"), [] { return targets(true, false); });
  r.addImage(QStringLiteral("diskWiper/SelectDisk/empty"), [] { return targets(false, true); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/firstChosen"), [] { return methods(false); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/tileHovered"), [] { return methods(true); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/blankAreaOn"), [] { return scope(true, false); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/blankAreaLocked"), [] { return scope(false, false); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/warningFreeSpace"), [] { return scope(true, true); });
  r.addImage(QStringLiteral("diskWiper/SelectWipeMethod/warningEverything"), [] { return scope(false, true); });
  r.addImage(QStringLiteral("diskWiper/Wiping/secondPass"), [] { return wiping(42, 2); });
  r.addImage(QStringLiteral("diskWiper/Wiping/verifying"), [] { return wiping(87, 4); });
  r.addImage(QStringLiteral("diskWiper/Success/wholeDisk"), [] { return result(true); });
  r.addImage(QStringLiteral("diskWiper/Success/freeSpace"), [] { return freeSpaceResult(); });
  r.addImage(QStringLiteral("diskWiper/Failed/any"), [] { return result(false); });
  r.addImage(QStringLiteral("diskWiper/Failed/volumeNotClean"), [] { return refusedResult(DiskWiper::kVolumeNotClean); });
  r.addImage(QStringLiteral("diskWiper/Failed/diskDidNotTakeAWrite"),
             [] { return refusedResult(DiskWiper::kWriteFailed, QStringLiteral("Input/output error")); });
  r.addImage(QStringLiteral("diskWiper/Failed/partitionedDisk"), [] { return refusedResult(DiskWiper::kPartitionedDisk); });
  r.addImage(QStringLiteral("diskWiper/Failed/notWholeSectors"), [] { return refusedResult(DiskWiper::kNotWholeSectors); });
  r.addImage(QStringLiteral("diskWiper/Failed/volumeNeedsCheck"), [] { return refusedResult(DiskWiper::kVolumeNeedsCheck); });
  r.addImage(QStringLiteral("diskWiper/Failed/windowsNotShutDown"),
             [] { return refusedResult(DiskWiper::kWindowsNotShutDown); });
  // Relies on the enum's values running from 0 to 7 without a gap, since each number is cast
  // straight to a method. A further method would get no picture until the bound is raised. The raw
  // value becomes the last part of the picture's name, so it has to differ between methods.
  for (int i = 0; i < 8; ++i) {
    const auto type = static_cast<DiskWiperMethodType>(i);
    r.add(QStringLiteral("diskWiper/WiperMethodView/%1").arg(QString::fromLatin1(rawValue(type))),
          [type] { return tile(type, false); });
  }
  r.add(QStringLiteral("diskWiper/WiperMethodView/chosen"), [] { return tile(DiskWiperMethodType::onePassZeros, true); });
  r.add(QStringLiteral("diskWiper/WiperMethodView/hovered"), [] { return tile(DiskWiperMethodType::russianGost, false); },
        [](QWidget& w) {
          // The widget passed in is what stage() returned, so the tile is searched for among its
          // children, and the event is sent only if it is found.
          auto* view = w.findChild<WiperMethodView*>();
          QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
          if (view) QCoreApplication::sendEvent(view, &enter);
        });
  // The row pictures fill in a model by hand and do not touch the demo machine, so they work
  // without macsim. Only the fields set here differ from a fresh entry.
  r.add(QStringLiteral("diskWiper/DiskWiperTableRowView/disk"), [] {
    auto* row = new DiskWiperTableRowView;
    UIDiskEntry d;
    d.diskName = "SanDisk Extreme";
    d.isExternal = true;
    row->setDiskModel(d);
    return stage(row, {620, DiskWiperTableRowView::kRowHeight});
  });
  r.add(QStringLiteral("diskWiper/DiskWiperTableRowView/container"), [] {
    auto* row = new DiskWiperTableRowView;
    UIVolumeEntry v;
    v.volumeName = "Photos 2024";
    v.totalSize = 1'000'000'000;
    v.parentName = "Backup Disk";
    row->setContainerModel(v);
    return stage(row, {620, DiskWiperTableRowView::kRowHeight});
  });
  r.add(QStringLiteral("diskWiper/QxzSegmentedControl/second"), [] {
    auto* control = new QxzSegmentedControl;
    control->setLabels({QStringLiteral("Wipe Whole disk"), QStringLiteral("Wipe Container")});
    // Index 1 selects "Wipe Container". The labels are set before the selection and before
    // sizeHint() is asked, so both can take them into account.
    control->setSelectedSegment(1);
    return stage(control, control->sizeHint());
  });
});

}  // namespace
