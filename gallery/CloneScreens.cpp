// The clone feature's screens on the demo machine with the real device model
// and task module: the set-up screen empty, with both disks chosen, with a
// refused destination and with the system disk as source; the disk picker
// for each slot and empty; the progress, success and failure steps; and
// the small views of the set-up screen.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>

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
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskFailedViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskSuccessViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloningDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/HoverClickView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectDiskHoverView.h"
#include "ViewController/Main/Bottom/Clone/Child/View/SelectedDiskView.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/VC/SelectDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/SelectDisk/View/SelectDiskTableRowView.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

// One demo machine's device model, task module and disk list, with settings
// and a notification centre of their own, for every picture.
struct Demo {
  // The members below depend on this order: defaults is built from store, language from defaults,
  // and fetcher from center and defaults. The constructor body runs after all of them exist.
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
  vc::NotificationCenter center;
  std::shared_ptr<DeviceModule> device = std::make_shared<DeviceModule>();
  TaskModule tasks;
  std::shared_ptr<SidebarDataFetcher> fetcher = std::make_shared<SidebarDataFetcher>(center, defaults);
  Demo() {
    // With no demo machine the disk list is not filled and the task module gets no device model.
    // disk() then finds nothing, and the callers go on without the disks.
    if (demoMachine().isEmpty()) return;
    fetcher->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    tasks.SetDeviceModule(device);
  }
  // The environment holds bare pointers into this object, which is fine for demo()'s static
  // instance but would not be for a temporary one. The device lambda keeps its own shared pointer,
  // and the shutdown countdown is replaced by a function that does nothing.
  CloneScreenEnvironment env() {
    CloneScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.taskModule = &tasks;
    e.fetcher = fetcher;
    auto d = device;
    e.deviceModule = [d] { return d; };
    e.openShutDownCountdown = [] {};
    return e;
  }
  // Gives a copy of the entry whose identifier matches exactly, or nullopt when there is none, so
  // callers must test the result before they use it.
  std::optional<UIDiskEntry> disk(const std::string& id) const {
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (d.diskIdentifier == id) return d;
    return std::nullopt;
  }
  // Clears what an earlier picture left behind.
  void reset() {
    // The task is removed first, because the stored id is the only key to it here. Setting the id
    // to 0 beforehand would leave the old task in the module.
    tasks.RemoveTaskParameterById(defaults.get(DefaultsKeys::cloneModuleTaskId), "");
    defaults.set(DefaultsKeys::cloneModuleTaskId, uint64_t(0));
  }
};

// Built on the first call, when a picture is being made, and not while the entries are registered.
// All later pictures then share its disk list, settings and task module.
Demo& demo() {
  static Demo d;
  return d;
}

// Runs several rounds, so that events posted by the handlers of one round can be dealt with in a
// later one. It does not wait for time to pass, so a long timer or animation will not be finished
// by it.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The screen is shown and its events are processed before the grab, so that it has been laid out.
// The image is a copy of the pixels and outlives the screen, which the callers destroy on return.
QImage shot(QWidget& screen) {
  screen.show();
  settle();
  QImage image = screen.grab().toImage();
  screen.hide();
  return image;
}

// Chooses a disk by posting the notification that carries the slot and the entry, so no picker has
// to be opened. An id the machine does not have posts nothing and leaves the slot as it was.
void pick(ClickSource slot, const std::string& id) {
  std::optional<UIDiskEntry> d = demo().disk(id);
  if (!d) return;
  demo().center.post(NotificationName::selectedDisk, {{UserInfoKey::clickSourceKey, slot}, {UserInfoKey::diskEntryKey, *d}});
}

// Clears the last picture's task, makes the screen appear, and only then posts the choices, since
// a screen that is not there yet could not receive them. An empty id skips its slot: ("disk0", "")
// chooses a source and no destination.
QImage setUp(const std::string& source, const std::string& destination) {
  demo().reset();
  CloneDiskViewController screen(demo().env());
  screen.viewWillAppear();
  if (!source.empty()) pick(ClickSource::cloneDiskSouece, source);
  if (!destination.empty()) pick(ClickSource::cloneDiskDestination, destination);
  settle();
  QImage image = shot(screen);
  // The image has been taken by now, so what leaving and cancelling change on the screen cannot
  // show in it.
  screen.viewWillDisappear();
  screen.cancelButtonClicked();
  return image;
}

// The argument other is the disk already held by the opposite slot: the destination picture passes
// disk3, the source that setUp uses for its chosen pair.
QImage picker(ClickSource slot, const std::optional<UIDiskEntry>& other, bool empty = false) {
  std::shared_ptr<SidebarDataFetcher> fetcher = demo().fetcher;
  CloneScreenEnvironment env = demo().env();
  if (empty) {
    // The shortened list goes into a fetcher of its own. Feeding it to the shared one would take
    // the external disks away from every picture made afterwards.
    env.fetcher = std::make_shared<SidebarDataFetcher>(demo().center, demo().defaults);
    std::vector<UIDiskEntry> internalOnly;
    for (const UIDiskEntry& d : fetcher->getLatestDiskEntry())
      if (!d.isExternal) internalOnly.push_back(d);
    env.fetcher->getSidebarAllDiskData(internalOnly);
  }
  SelectDiskViewController sheet(slot, other, env);
  // The sheet is shown on its own here, with no presenter to size it, so it is given the size it
  // asks for.
  sheet.resize(sheet.preferredContentSize());
  return shot(sheet);
}

// Shows a run without starting one: the notification supplies the type and the disks, and
// showProgress then supplies the figures.
QImage cloning(CloneDiskType type, int64_t value, uint32_t code) {
  Demo& d = demo();
  CloningDiskViewController screen(d.env());
  screen.viewWillAppear();
  // A task id the module does not hold: the screen shows the run, nothing starts.
  vc::UserInfo info{{UserInfoKey::cloneDiskTypeKey, type},
                    {UserInfoKey::taskIdKey, uint64_t(999999)},
                    {UserInfoKey::sectorBySectorKey, false}};
  // A system clone takes disk0 as its source and any other type takes disk3, while the target is
  // disk2 for both. A disk that is not found leaves its key out of the info, so no blank entry is
  // sent.
  if (auto s = d.disk(type == CloneDiskType::os ? "disk0" : "disk3")) info[UserInfoKey::sourceDiskEntryKey] = *s;
  if (auto t = d.disk("disk2")) info[UserInfoKey::targetDiskEntryKey] = *t;
  d.center.post(NotificationName::cloneDiskVCSendParamToCloningVC, info);
  // With no task to report progress the numbers come straight from the caller: the disk clone
  // picture passes 42 as the value and 2 as the code.
  screen.showProgress(value, code, type);
  settle();
  QImage image = shot(screen);
  screen.viewWillDisappear();
  // The settings belong to the shared Demo and outlive this screen, so the flag is put back to
  // false for the pictures that follow.
  d.defaults.set(DefaultsKeys::isTasking, false);
  return image;
}

// The disks are disk3 and disk2 whatever the type. The notification is posted after viewWillAppear
// and before the shot, which processes the pending events itself.
QImage success(CloneDiskType type) {
  Demo& d = demo();
  CloneDiskSuccessViewController screen(d.env());
  screen.viewWillAppear();
  vc::UserInfo info{{UserInfoKey::cloneDiskTypeKey, type}};
  if (auto s = d.disk("disk3")) info[UserInfoKey::sourceDiskEntryKey] = *s;
  if (auto t = d.disk("disk2")) info[UserInfoKey::targetDiskEntryKey] = *t;
  d.center.post(NotificationName::diskCloneSuccessed, info);
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The parameter type matters: the code goes into the info as an int64_t, although the callers
// write plain int literals.
QImage failure(CloneDiskType type, int64_t code, const QString& detail = {}) {
  Demo& d = demo();
  CloneDiskFailedViewController screen(d.env());
  screen.viewWillAppear();
  vc::UserInfo info{{UserInfoKey::cloneDiskFailedReasonKey, code}, {UserInfoKey::cloneDiskTypeKey, type}};
  // Without a detail the key is absent altogether, so the screen is not handed an empty text.
  if (!detail.isEmpty()) info[UserInfoKey::cloneDiskFailedDetailKey] = detail;
  d.center.post(NotificationName::diskCloneFailed, info);
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The addImage entries return a finished picture, because their screens are built, driven by
// notifications and torn down within one call. The add entries further down return a widget, to
// which a step can still be applied.
GalleryRegistration cloneScreens([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("clone/SetUp/empty"), [] { return setUp("", ""); });
  r.addImage(QStringLiteral("clone/SetUp/bothChosen"), [] { return setUp("disk3", "disk2"); });
  // The same two disks as in the picture before, with their places exchanged.
  r.addImage(QStringLiteral("clone/SetUp/destinationTooSmall"), [] { return setUp("disk2", "disk3"); });
  r.addImage(QStringLiteral("clone/SetUp/systemSource"), [] { return setUp("disk0", ""); });
  r.addImage(QStringLiteral("clone/Picker/source"), [] { return picker(ClickSource::cloneDiskSouece, std::nullopt); });
  // The disk is looked up inside the lambda, so registering the entry does not yet build the demo
  // machine.
  r.addImage(QStringLiteral("clone/Picker/destination"),
             [] { return picker(ClickSource::cloneDiskDestination, demo().disk("disk3")); });
  // The last argument asks for a list of internal disks only, which gives the destination picker
  // no external disk to offer.
  r.addImage(QStringLiteral("clone/Picker/noExternalDisk"),
             [] { return picker(ClickSource::cloneDiskDestination, demo().disk("disk0"), true); });
  r.addImage(QStringLiteral("clone/Progress/diskClone"), [] { return cloning(CloneDiskType::disk, 42, 2); });
  r.addImage(QStringLiteral("clone/Progress/systemClone"), [] { return cloning(CloneDiskType::os, 18, 0x3006); });
  r.addImage(QStringLiteral("clone/Success/diskClone"), [] { return success(CloneDiskType::disk); });
  r.addImage(QStringLiteral("clone/Failure/diskClone"), [] { return failure(CloneDiskType::disk, -0x100000F); });
  r.addImage(QStringLiteral("clone/Failure/systemClone"), [] { return failure(CloneDiskType::os, -0x104000B); });
  r.addImage(QStringLiteral("clone/Failure/efiFolderTooLong"), [] {
    return failure(CloneDiskType::disk, -0x1000012, QStringLiteral("/EFI/Microsoft/Boot/Fonts"));
  });
  r.addImage(QStringLiteral("clone/Failure/efiVolumePastPartition"),
             [] { return failure(CloneDiskType::disk, -0x1000013); });
  r.addImage(QStringLiteral("clone/Failure/efiVolumeDamaged"), [] {
    return failure(CloneDiskType::disk, -0x1000014, QStringLiteral("/EFI/Microsoft/Boot/bootmgfw.efi"));
  });
  r.addImage(QStringLiteral("clone/Failure/diskDidNotTakeAWrite"), [] {
    return failure(CloneDiskType::disk, -0x100000A, QStringLiteral("the disk did not take a write: Input/output error"));
  });
  r.addImage(QStringLiteral("clone/Failure/efiNoFatVolume"), [] { return failure(CloneDiskType::disk, -0x1000015); });
  r.addImage(QStringLiteral("clone/Failure/efiFilesTooLarge"), [] { return failure(CloneDiskType::disk, -0x1000016); });

  r.add(QStringLiteral("clone/HoverClickView/normal"), [] {
    auto* tile = new HoverClickView;
    tile->setNormalBackgroundColor(QColor(0xF0, 0xF6, 0xF7));
    return stage(tile, {200, 120});
  });
  // The entry is filled in by hand and does not depend on the demo machine. Its sizes make the
  // disk 24 percent used: 120 of 500 billion bytes.
  r.add(QStringLiteral("clone/SelectedDiskView/longName"), [] {
    auto* card = new SelectedDiskView;
    UIDiskEntry d;
    d.diskName = "A backup disk with a name far too long for its card";
    d.isExternal = true;
    d.diskSize = 500'000'000'000;
    d.usedSize = 120'000'000'000;
    card->diskEntry(d);
    return stage(card, {SelectedDiskView::kWidth, SelectedDiskView::kHeight});
  });
  r.add(QStringLiteral("clone/SectorBySectorTipsView/normal"), [] {
    auto* tips = new SectorBySectorTipsView;
    tips->contentLabel()->setText(QStringLiteral("Sector by sector copies every sector, used or not."));
    return stage(tips, {420, 40});
  });
  r.add(QStringLiteral("clone/SelectDiskTableRowView/hovered"), [] {
    auto* row = new SelectDiskTableRowView;
    // If disk2 is not there, the row is still staged, but without a disk.
    if (auto d = demo().disk("disk2")) row->diskModel(*d);
    return stage(row, {540, SelectDiskTableRowView::kRowHeight});
  }, [](QWidget& s) {
    // The event can live on the stack, because sendEvent delivers it before it returns. A posted
    // event would have to be allocated on the heap.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(find<SelectDiskTableRowView>(s), &enter);
  });
});

}  // namespace
