// The installer maker's screens on the demo machine: the macOS choice while
// loading, with an empty catalog (the no-system tips), with its grid and with
// a long grid scrolled; a local installer accepted (the USB step for it) and
// refused; the USB step empty, full, with a disk too small, asking before the
// erase, and asking after a small disk was refused; the
// progress step while downloading and while writing; success and failure;
// the USB card (short and long name, its Select button under the pointer and
// pressed), the title-only select button and the loading view alone.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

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
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSInstallerLoadingView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/SelectButton.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

// Grabs pictures of the installer steps by driving the real screens by hand. One shared Demo holds
// the services, and env() hands them to a screen. A picture function then typically calls
// viewWillAppear(), posts the notification that brings the step its data, lets events run, grabs
// the image and calls viewWillDisappear(). The post must follow viewWillAppear(), since a
// notification reaches those already listening. As the services are shared, a catalog or an open
// sheet left by one picture is still there for the next.
std::shared_ptr<const MacOsProductEntry> product(const char* name, const char* version) {
  auto p = std::make_shared<MacOsProductEntry>();
  p->osName = name;
  p->osVersion = version;
  // Build and size are the same for all products; the callers vary the name and version.
  p->buildVer = "23G93";
  p->fileSize = 13'000'000'000;
  return p;
}

struct Demo {
  // Members are constructed in the order they are declared and destroyed in reverse. `defaults` is
  // built on `store`, `language` and `presenter` on `defaults`, `disks` and `products` on
  // `center`, so a member has to stay below those it is given.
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
    // With an empty demo machine the disk list is not filled and the tasks get no device module,
    // yet env() still hands out all the objects.
    if (demoMachine().isEmpty()) return;
    // The disks are read once, when Demo is built, so all pictures start from the same list.
    disks->getSidebarAllDiskData(device->GetAllDiskInfoResume());
    tasks.SetDeviceModule(device);
  }
  // Makes a new environment at each call, so a caller may swap a part of it, as selectUSB() does
  // with `disks`, without touching the others. The raw pointers lead into this Demo, which must
  // therefore outlive the screens.
  OSInstallerScreenEnvironment env() {
    OSInstallerScreenEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.taskModule = &tasks;
    e.disks = disks;
    e.products = products;
    // A local copy lets the lambda hold the shared_ptr itself instead of `this`.
    auto d = device;
    e.deviceModule = [d] { return d; };
    // The countdown and the file choice do nothing here. The choice handler is never called, so a
    // screen that asks for an installer gets no answer.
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

// Built at the first call rather than at program start, because the registration below runs before
// the application object exists. It then lives until the program exits, which keeps the pointers
// given out by env() valid.
Demo& demo() {
  static Demo d;
  return d;
}

// Handling one event can post others, such as a layout after a show, so several rounds are run.
// The count is fixed so that a running animation cannot hold it here. It does not wait for time to
// pass; what depends on a delay needs a loop like the one in selectUSBAfterRefusal().
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The size is set before show() so that the first layout already has it, and settle() lets that
// layout finish before the grab. The caller keeps the screen and still has to call
// viewWillDisappear().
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
  // The loading picture is the screen as constructed: state 0 skips this call. States 0 and 1 are
  // given the same empty list, so this call is what tells them apart.
  if (state > 0) screen.viewWillAppear();
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The first step's hand-over of a catalog product to the USB step.
void handOverSonoma(Demo& d) {
  d.center.post(NotificationName::osInstallerSelectOSSendOnlineEntry,
                {{UserInfoKey::onlineInstallerEntryKey, product("macOS Sonoma", "14.6.1")},
                 {UserInfoKey::osInstallerTypeKey, OSInstallerType::online},
                 {UserInfoKey::osInstallerOsNameKey, QStringLiteral("macOS Sonoma")}});
}

// The USB step with a source handed over; `choose` picks the card of that disk name.
QImage selectUSB(bool local, const QString& path, bool empty, const std::string& choose = {}) {
  Demo& d = demo();
  OSInstallerScreenEnvironment env = d.env();
  if (empty) {
    // A fetcher of its own, filled with the internal disks alone. The shared one keeps its
    // external disks for the other pictures.
    env.disks = std::make_shared<SidebarDataFetcher>(d.center, d.defaults);
    std::vector<UIDiskEntry> internalOnly;
    for (const UIDiskEntry& disk : d.disks->getLatestDiskEntry())
      if (!disk.isExternal) internalOnly.push_back(disk);
    env.disks->getSidebarAllDiskData(internalOnly);
  }
  QWidget window;
  window.resize(940, 720);
  // The window owns the screen as its child, so the screen is not deleted by hand; it goes when
  // `window` leaves scope.
  auto* screen = new OSInstallerSelectUSBViewController(env, &window);
  screen->resize(940, 720);
  screen->viewWillAppear();
  if (local) {
    // The counterpart of handOverSonoma(): a path in place of a product entry, the type offline in
    // place of online, and no OS name.
    d.center.post(NotificationName::osInstallerSelectOSSendLocalInstallerPath,
                  {{UserInfoKey::localInstallerPathKey, path},
                   {UserInfoKey::osInstallerTypeKey, OSInstallerType::offline},
                   {UserInfoKey::osInstallerOsNameKey, QString()}});
  } else {
    handOverSonoma(d);
  }
  window.show();
  settle();
  // Calls the screen's click handler directly, with no simulated pointer. If no card bears the
  // name, nothing is clicked and the picture shows the step as it stands.
  for (USBDeviceViewItem* card : screen->cards())
    if (card->entry().diskName == choose) screen->clickedSelectButton(card);
  settle();
  QImage image = window.grab().toImage();
  // When the click has opened the erase question, the sheet's own grab replaces the window's
  // picture; otherwise the window's picture stands.
  if (AlertViewController* sheet = screen->confirmation()) {
    image = sheet->grab().toImage();  // the question over the window
    // The presenter belongs to the shared Demo and outlives this window, so the sheet has to be
    // dismissed here or it would still be held when the next picture is made.
    d.presenter.dismiss(sheet);
  }
  screen->viewWillDisappear();
  return image;
}

// The USB step after the small disk was refused and the 32 GB stick chosen:
// the erase question over the window, with nothing of the refusal left.
QImage selectUSBAfterRefusal() {
  Demo& d = demo();
  QWidget window;
  window.resize(940, 720);
  auto* screen = new OSInstallerSelectUSBViewController(d.env(), &window);
  screen->resize(940, 720);
  screen->viewWillAppear();
  handOverSonoma(d);
  window.show();
  settle();
  // The order matters: the small disk is clicked first and the larger one second, on the same
  // screen, so the second click meets whatever the first one left behind.
  for (const char* name : {"USB Flash Disk", "USB 3.2 Flash Drive"})
    for (USBDeviceViewItem* card : screen->cards())
      if (card->entry().diskName == name) screen->clickedSelectButton(card);
  // The question may come after a delay that settle() would not cover. The loop runs events in
  // slices of up to 20 ms until the sheet is there, and gives up after ten seconds, in which case
  // the picture shows the window alone.
  QElapsedTimer waited;
  waited.start();
  while (!screen->confirmation() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  settle();
  // The format grab() gives can vary with the platform; this one has alpha and is well suited to
  // QPainter.
  QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (AlertViewController* sheet = screen->confirmation()) {
    QPainter p(&image);
    // The sheet's position is taken as a screen position and turned into one inside the window.
    // With the window at (100, 80) and the sheet at (350, 200), it is drawn at (250, 120).
    p.drawImage(window.mapFromGlobal(sheet->geometry().topLeft()), sheet->grab().toImage());
    p.end();
    d.presenter.dismiss(sheet);
  }
  screen->viewWillDisappear();
  return image;
}

// The macOS grid of a long catalog, scrolled: the trackless scroller at the right.
QImage selectOSScrolled() {
  OSListDataFetcher::ProductList list;
  const char* names[] = {"macOS Sonoma", "macOS Ventura", "macOS Monterey", "macOS Big Sur", "macOS Catalina"};
  for (int i = 0; i < 30; ++i) {
    // Name and major number both follow i % 5, so they stay matched: i = 7 gives "macOS Monterey"
    // 12.7. The part after the dot is i itself, so no two of the thirty versions are equal.
    const std::string version = std::to_string(14 - i % 5) + "." + std::to_string(i);
    list.push_back(product(names[i % 5], version.c_str()));
  }
  demo().products->addOSEntryDataArray(list);
  OSInstallerSelectOSViewController screen(demo().env());
  screen.viewWillAppear();
  // shot() cannot be used here, because the scrolling has to happen between the first layout and
  // the grab.
  screen.resize(940, 720);
  screen.show();
  settle();
  QScrollBar* bar = screen.scrollView()->verticalScroller();
  // The range is known once the grid has been laid out, hence the settle() before it. Earlier the
  // maximum could still be 0, and half of that would leave the list at the top.
  bar->setValue(bar->maximum() / 2);
  settle();
  QImage image = screen.grab().toImage();
  screen.hide();
  screen.viewWillDisappear();
  return image;
}

QImage cloning(int64_t value, uint32_t code) {
  Demo& d = demo();
  OSInstallerCloningViewController screen(d.env());
  screen.viewWillAppear();
  // No task runs: the value and code go straight into the screen, so the picture does not depend
  // on a download or on timing.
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

QImage failure(int64_t code, const QString& detail = QString()) {
  Demo& d = demo();
  OSInstallerFailedViewController screen(d.env());
  screen.viewWillAppear();
  vc::UserInfo info{{UserInfoKey::osInstallerFailedReasonKey, code}};
  // Without a detail the key is left out altogether, so the screen meets a missing entry and not
  // an empty text.
  if (!detail.isEmpty()) info[UserInfoKey::osInstallerFailedDetailKey] = detail;
  d.center.post(NotificationName::osInstallerFailed, std::move(info));
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// One card on the screen's white, its button `pointer`: 0 away, 1 over it, 2 pressing it.
QImage card(const std::string& name, int64_t size, int pointer) {
  vc::kit::View back;
  back.layer().setBackgroundColor(Qt::white);
  // The 40 extra pixels and the move to (20, 20) leave a margin of 20 on all sides of the card.
  back.resize(USBDeviceViewItem::kWidth + 40, USBDeviceViewItem::kHeight + 40);
  auto* item = new USBDeviceViewItem(&back);
  item->move(20, 20);
  UIDiskEntry entry;
  entry.diskIdentifier = "disk4";
  entry.diskName = name;
  entry.diskSize = size;
  item->diskEntry(entry);
  back.show();
  settle();
  // The button's height is read after settle(), when the card has been laid out. Enter and press
  // share this point, so the pointer does not move between them.
  const QPoint inside(12, item->selectButton()->height() / 2);
  // A pressed button is entered first as well: `pointer` 2 passes both tests, 1 just this one.
  if (pointer >= 1) vc::kit::Simulate::enter(item->selectButton(), inside);
  if (pointer == 2) vc::kit::Simulate::press(item->selectButton(), inside);
  return back.grab().toImage();
}

QImage selectButton(bool customFont) {
  vc::kit::View back;
  back.layer().setBackgroundColor(QColor(0x05, 0x7A, 0xFF));
  // The button of 120 x 32 at (20, 8) sits centred, with 20 left at the sides and 8 above and
  // below. The view is never shown, since grab() renders a hidden widget too.
  back.resize(160, 48);
  auto* button = new SelectButton(&back);
  button->setGeometry(20, 8, 120, 32);
  button->setCustomTitle(QStringLiteral("Select"));
  if (customFont) button->setCustomFont(sfProBoldFont(16));
  return back.grab().toImage();
}

QImage loadingView() {
  vc::kit::View back;
  back.layer().setBackgroundColor(Qt::white);
  back.resize(860, 400);
  auto* loading = new OSInstallerLoadingView(&back);
  loading->setGeometry(back.rect());
  back.show();
  // Started once the view is visible, and stopped after the grab, before `back` and its child are
  // destroyed.
  loading->startAnimation();
  settle();
  QImage image = back.grab().toImage();
  loading->stopAnimation();
  return image;
}

// The success step with hints longer than their fields.
QImage successLongHints() {
  Demo& d = demo();
  OSInstallerSuccessViewController screen(d.env());
  screen.viewWillAppear();
  d.center.post(NotificationName::osInstallerCloningVCSendOsNameToSuccessVC,
                {{UserInfoKey::osInstallerOsNameKey, QStringLiteral("macOS Ventura")}});
  // Set after the post, so that the long texts are the last ones written to these fields before
  // the grab.
  screen.touchIDLabel()->setTextWithEllipsis(
      QStringLiteral("Press and hold Touch ID or the power button until the start-up options appear"));
  screen.powerLabel()->setTextWithEllipsis(
      QStringLiteral("Press and hold the power button until the start-up options appear"));
  QImage image = shot(screen);
  screen.viewWillDisappear();
  return image;
}

// The entries go in through addImage() because these functions grab their own windows and return a
// finished picture, with no widget left for a prepare step.
GalleryRegistration installerScreens([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("installer/SelectOS/loading"), [] { return selectOS(0); });
  r.addImage(QStringLiteral("installer/SelectOS/emptyCatalog"), [] { return selectOS(1); });
  r.addImage(QStringLiteral("installer/SelectOS/grid"), [] { return selectOS(2); });
  r.addImage(QStringLiteral("installer/SelectOS/longListScrolled"), [] { return selectOSScrolled(); });
  r.addImage(QStringLiteral("installer/SelectUSB/full"), [] { return selectUSB(false, {}, false); });
  r.addImage(QStringLiteral("installer/SelectUSB/empty"), [] { return selectUSB(false, {}, true); });
  r.addImage(QStringLiteral("installer/SelectUSB/localInstallerAccepted"),
             [] { return selectUSB(true, QStringLiteral("/Users/demo/Downloads/Install macOS Sonoma.pkg"), false); });
  r.addImage(QStringLiteral("installer/SelectUSB/localInstallerRefused"), [] {
    // The home folder stands in for a file that is no installer. The chosen disk is the one that
    // leads to the erase question in confirmErase, so the refusal here comes from the source and
    // not from the disk.
    return selectUSB(true, QString::fromLocal8Bit(qgetenv("HOME")), false, "USB 3.2 Flash Drive");
  });
  r.addImage(QStringLiteral("installer/SelectUSB/invalidInstallerSmallDisk"),
             [] { return selectUSB(false, {}, false, "USB Flash Disk"); });
  r.addImage(QStringLiteral("installer/SelectUSB/confirmErase"),
             [] { return selectUSB(false, {}, false, "USB 3.2 Flash Drive"); });
  r.addImage(QStringLiteral("installer/SelectUSB/confirmEraseAfterRefusal"), [] { return selectUSBAfterRefusal(); });
  r.addImage(QStringLiteral("installer/Progress/download"), [] { return cloning(37, 0x4007); });
  r.addImage(QStringLiteral("installer/Progress/write"), [] { return cloning(91, 0x4009); });
  r.addImage(QStringLiteral("installer/Success/normal"), [] { return success(); });
  r.addImage(QStringLiteral("installer/Success/longHints"), [] { return successLongHints(); });
  r.addImage(QStringLiteral("installer/USBCard/normal"), [] { return card("USB 3.2 Flash Drive", 32'000'000'000, 0); });
  r.addImage(QStringLiteral("installer/USBCard/longName"), [] {
    return card("Extreme Portable SSD V2 with a very long vendor name Media", 1'000'204'886'016, 0);
  });
  // This size and the 1000 of the next entry lie on either side of the step from bytes to decimal
  // kilobytes.
  r.addImage(QStringLiteral("installer/USBCard/selectHovered"), [] { return card("KEYS", 999, 1); });
  r.addImage(QStringLiteral("installer/USBCard/selectPressed"), [] { return card("KEYS", 1000, 2); });
  r.addImage(QStringLiteral("installer/SelectButton/systemFont"), [] { return selectButton(false); });
  r.addImage(QStringLiteral("installer/SelectButton/customFont"), [] { return selectButton(true); });
  r.addImage(QStringLiteral("installer/LoadingView/playing"), [] { return loadingView(); });
  // The minus sign is part of the failure code. This entry and the next two pass no detail; the
  // root refusals further down do.
  r.addImage(QStringLiteral("installer/Failure/cancelled"), [] { return failure(-0x1050008); });
  r.addImage(QStringLiteral("installer/Failure/downloadFailed"), [] { return failure(-0x1050001); });
  r.addImage(QStringLiteral("installer/Failure/diskReplaced"), [] { return failure(-0x105000D); });
  // Root refused a program a user could change: the reason under the failure text.
  r.addImage(QStringLiteral("installer/Failure/refusedAsRoot"), [] {
    return failure(-0x1050003, QStringLiteral("refused to run /tmp/volcraft-build/bin/macsim as root: /tmp/volcraft-build "
                                              "is a folder other users can change"));
  });
  r.addImage(QStringLiteral("installer/Failure/refusedAsRootLong"), [] {
    return failure(-0x1050004,
                   QStringLiteral("refused to run /tmp/a-rather-long-build-folder-of-someone/with/many/levels/below/it/"
                                  "Install macOS Sonoma.app/Contents/Resources/createinstallmedia as root: "
                                  "/tmp/a-rather-long-build-folder-of-someone/with/many/levels/below/it belongs to "
                                  "user 1000, not to root, and this text goes on past three lines to show the cut"));
  });
});

}  // namespace
