// The application shell: the main window as the start-up leaves it on
// macsim's demo machine (made for this run beside the gallery's settings),
// with the real device model's first read, in English and in French.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "App/AppDelegate.h"
#include "App/AppScenes.h"
#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "App/RecordingStatusBar.h"
#include "App/ShellDialogs.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetViewController.h"
#include "View/FunctionEntranceRowView.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "ViewController/Main/Top/View/Menu/SideBarRightClickMenu.h"
#include "View/SideBarOutlineView.h"
#include "ViewController/Main/Top/View/SidebarRows.h"
#include "Kit/Simulate.h"
#include <QHoverEvent>
#include <QPainter>
#include "DemoMachine.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UserDefaults.h"

namespace {

enum class Pose { started, volume, menu, tasking, sheet, manyDisks, readingError, menuButtonHover, keyFinder };

// Runs macsim on the gallery's demo machine.
vc::ProcessResult macsim(std::vector<std::string> args) {
  vc::ProcessSpec spec;
  spec.program = (QCoreApplication::applicationDirPath() + QStringLiteral("/macsim")).toStdString();
  spec.args = std::move(args);
  return vc::ProcessRunner::shared().run(spec);
}

// Three more blank external disks on the demo machine, so the sidebar holds
// more than it shows; their identifiers, to detach them afterwards.
std::vector<std::string> attachExtraDisks(const QString& folder) {
  std::vector<std::string> disks;
  const char* const names[] = {"Archive Disk", "Camera Card", "Backup Drive"};
  for (int i = 0; i < 3; ++i) {
    const QString image = folder + QStringLiteral("/extra%1.img").arg(i);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(64) << 20)) continue;
    const std::string out = macsim({"attach", image.toStdString(), "--external", "--name", names[i]}).out;
    if (out.rfind("/dev/", 0) == 0) disks.push_back(out.substr(5, out.find('\n') - 5));
  }
  return disks;
}


void settle() {
  for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// The row of the first volume titled `name`; -1 when none.
int rowTitled(SideBarOutlineView* outline, const QString& name) {
  for (int r = 0; r < outline->numberOfRows(); ++r)
    if (outline->itemAtRow(r).data().toString() == name) return r;
  return -1;
}

// The BitLocker stick's volume selected, Unlock pressed, and the pop-up
// that asks for its password turned to the key finder.
void showKeyFinder(MainViewController* view) {
  SideBarOutlineView* outline = view->sideBarOutlineView();
  QElapsedTimer clock;
  clock.start();
  int stick = -1;
  while ((stick = rowTitled(outline, QStringLiteral("Secure Flash Disk"))) < 0 && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (stick < 0) return;
  outline->selectRow(stick + 1, false);
  settle();
  for (auto* row : view->rightContainerView()->findChildren<FunctionEntranceRowView*>())
    if (row->isVisible() && row->buttonTitle() == QStringLiteral("Unlock")) vc::kit::Simulate::click(row->clickButton());
  BitLockerPopWinContainerViewController* popup = nullptr;
  while (!popup && clock.elapsed() < 40000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<BitLockerPopWinContainerViewController*>(top); p && p->isVisible()) popup = p;
  }
  if (popup) popup->transitionViewController(0, 2);
  settle();
}

// The started application's main window, grabbed once the first list is
// shown, in one of its poses: the first disk selected, a volume selected,
// the right-click menu open over a volume, or the sidebar covered by a task.
QImage startedMainWindow(int languageIndex, Pose pose = Pose::started) {
  const QString folder = demoMachine();
  if (folder.isEmpty()) return {};
  vc::UserDefaults store(nullptr);
  Defaults defaults(store);
  speakGalleryLanguage(defaults);
  vc::NotificationCenter center;
  vc::DistributedNotificationCenter distributed((folder + QStringLiteral("/run")).toStdString());
  vc::kit::Storyboard storyboard;
  ShellDialogs dialogs;
  AppEnvironment env;
  env.arguments = {"volcraft", "--fromloader"};
  env.instanceFolder = (folder + QStringLiteral("/run")).toStdString();
  env.defaults = &defaults;
  env.center = &center;
  env.distributed = &distributed;
  env.statusBar = std::make_shared<RecordingStatusBar>();
  env.storyboard = &storyboard;
  env.dialogs = &dialogs;
  env.forceQuit = [] {};
  std::vector<std::string> extra = pose == Pose::manyDisks ? attachExtraDisks(folder) : std::vector<std::string>{};
  if (pose == Pose::keyFinder) {
    // The BitLocker stick that scripts/run attaches.
    const QString stick = folder + QStringLiteral("/secure.img");
    QFile::remove(stick);
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../macsim-data/bitlocker-stick.img"), stick);
    const std::string out =
        macsim({"attach", stick.toStdString(), "--external", "--name", "Secure Flash Disk"}).out;
    if (out.rfind("/dev/", 0) == 0) extra.push_back(out.substr(5, out.find('\n') - 5));
  }
  bool listed = false;
  vc::ObserverToken token = center.addObserver("fetchAllDisk", [&](const vc::Notification&) { listed = true; });

  AppDelegate app(env);
  registerAppScenes(storyboard, dialogs, app);
  app.applicationDidFinishLaunching();
  QElapsedTimer clock;
  clock.start();
  while (!listed && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (languageIndex >= 0) InterfaceLanguage::select(languageIndex, defaults, center);
  settle();
  auto* main = qobject_cast<MainWindowController*>(app.mainWindowController());
  if (!listed || !main) return {};
  MainViewController* view = main->contentViewController();
  SideBarOutlineView* outline = view->sideBarOutlineView();
  const int windata = rowTitled(outline, QStringLiteral("WINDATA"));
  if ((pose == Pose::volume || pose == Pose::sheet) && windata >= 0) outline->selectRow(windata, false);
  if (pose == Pose::sheet) {
    settle();
    for (const HeaderModelPtr& disk : view->dataModelArray())
      for (const RowModelPtr& row : disk->children)
        if (row->rowName == QStringLiteral("WINDATA"))
          view->clickedSideBarMenuView(nullptr, row, SideBarRightClickMenuActionType::format);
  }
  if (pose == Pose::keyFinder) showKeyFinder(view);
  if (pose == Pose::tasking) center.post("sideBarAddMaskView");
  if (pose == Pose::readingError) center.post("foundBadDisk");
  if (pose == Pose::menuButtonHover && windata >= 0) {
    // The pointer on the menu button of the volume's row.
    QWidget* viewport = outline->viewport();
    const QPoint at = SidebarRows::menuButtonRect(outline->visualRect(outline->itemAtRow(windata)), SidebarRows::volume)
                          .center();
    QHoverEvent hover(QEvent::HoverMove, at, viewport->mapToGlobal(at), QPointF(-1, -1));
    QApplication::sendEvent(viewport, &hover);
    vc::kit::Simulate::move(viewport, at);
  }
  if (pose == Pose::menu) {
    const int stick = rowTitled(outline, QStringLiteral("STICK"));
    const int row = stick >= 0 ? stick : windata;
    const QRect r = outline->visualRect(outline->itemAtRow(row));
    view->showMenu(outline->viewport()->mapToGlobal(QPoint(150, r.center().y())), row);
  }
  if (pose == Pose::manyDisks) {
    // Scrolled to the end: the last row whole above the feature buttons.
    QScrollBar* bar = outline->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  settle();
  QImage shot = main->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The windows over the main window - the menu panel, a sheet - where a
  // person sees them.
  QPainter p(&shot);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == main || !top->isVisible() || !main->geometry().intersects(top->geometry())) continue;
    p.drawImage(main->mapFromGlobal(top->geometry().topLeft()), top->grab().toImage());
  }
  // The window's shape, as the screen shows it.
  if (!main->mask().isEmpty()) {
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setClipRegion(QRegion(shot.rect()).subtracted(main->mask()));
    p.fillRect(shot.rect(), Qt::transparent);
  }
  p.end();
  view->sideBarRightClickMenu()->hide();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* sheet = qobject_cast<SheetViewController*>(top)) SheetPresenter::shared().dismiss(sheet);
  settle();
  for (const std::string& disk : extra) macsim({"detach", disk});
  return shot;
}

GalleryRegistration shell([](GalleryRegistry& r) {
  r.addImage(QStringLiteral("shell/MainWindow/started"), [] { return startedMainWindow(-1); });
  r.addImage(QStringLiteral("shell/MainWindow/french"), [] { return startedMainWindow(3); });
  r.addImage(QStringLiteral("main/MainWindow/diskSelected"), [] { return startedMainWindow(-1); });
  r.addImage(QStringLiteral("main/MainWindow/volumeSelected"), [] { return startedMainWindow(-1, Pose::volume); });
  r.addImage(QStringLiteral("main/MainWindow/rightClickMenu"), [] { return startedMainWindow(-1, Pose::menu); });
  r.addImage(QStringLiteral("main/MainWindow/sidebarCovered"), [] { return startedMainWindow(-1, Pose::tasking); });
  r.addImage(QStringLiteral("main/MainWindow/formatSheetUp"), [] { return startedMainWindow(-1, Pose::sheet); });
  r.addImage(QStringLiteral("main/MainWindow/sixDisksScrolled"), [] { return startedMainWindow(-1, Pose::manyDisks); });
  r.addImage(QStringLiteral("main/MainWindow/readingErrorSheet"), [] { return startedMainWindow(-1, Pose::readingError); });
  r.addImage(QStringLiteral("main/MainWindow/keyFinderSheetUp"), [] { return startedMainWindow(-1, Pose::keyFinder); });
  r.addImage(QStringLiteral("main/MainWindow/menuButtonHover"),
             [] { return startedMainWindow(-1, Pose::menuButtonHover); });
});

}  // namespace
