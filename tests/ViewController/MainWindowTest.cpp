// The main window on a simulated Mac: the application starts on macsim's
// demo machine with the real device model, and the window is driven as a
// person would - clicks on the sidebar's rows, a right press, the menu
// panel, the feature buttons - while devices come and go.
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "App/AppShellFixture.h"
#include "Platform/Dispatch.h"
#include "Platform/ProcessRunner.h"
#include "Platform/Workspace.h"
#include "support/TempDir.h"
#include "support/Countdown.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ItemTreeModel.h"
#include "View/AbilityButton.h"
#include "View/QxzTableView.h"
#include "View/SideBarScrollView.h"
#include "View/TransparentScroller.h"
#include "View/SystemControlButton.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "View/CanTruncatedTextField.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/View/CheckAccessView.h"
#include "ViewController/SettingGuide/SettingGuide2ViewController.h"
#include "ViewController/Main/Bottom/DuplicateFiles/DuplicateFilesViewController.h"
#include "View/BuyButton.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestModel.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestViewController.h"
#include "ViewController/Main/Loading/LaunchLoadingView.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneDiskViewController.h"
#include "ViewController/Main/Bottom/Clone/Container/CloneContainerViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Container/DiskWipperContainerViewController.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"
#include "ViewController/Main/Top/View/SidebarRows.h"
#include "ViewController/Main/Top/View/UnlockBitLockerTipsView.h"
#include "View/FunctionEntranceRowView.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerCredentialPage.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerPopWinContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderPanels.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerKeyFinderViewController.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"
#include "mac_ntfs/app/TwkNfsServerService.h"
#include "View/DiskStorageView.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "BitLocker/BitLockerVolumes.h"
#include "View/BorderButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"

namespace {

using namespace vctest;

class MainWindowOnDemo : public AppShellFixture {
 protected:
  // Starts the application and waits until the sidebar shows the first list.
  MainViewController* start() {
    watchFetchAllDisk();
    makeDelegate();
    auto* window = qobject_cast<MainWindowController*>(delegate->mainWindowController());
    if (!window) return nullptr;
    MainViewController* main = window->contentViewController();
    if (!waitForFirstList()) return nullptr;
    if (!QTest::qWaitFor([&] { return !main->isLaunchLoadingViewAdded() && main->sideBarOutlineView()->selectedRow() == 1; },
                         10000))
      return nullptr;
    return main;
  }

  // Starts the application with the NTFS write service it has in use
  // (started and stopped by the shell, the one the mount task reaches) and
  // waits until the demo's BitLocker stick is listed.
  MainViewController* startServing() {
    realNfs = std::make_shared<TwkNfsServerService>(std::string(VC_BIN_DIR) + "/NFSServer");
    TwkNfsService::Install(realNfs);
    MainViewController* main = start();
    if (!main || !QTest::qWaitFor([&] { return row(main, "Secure Flash Disk") >= 0; }, 20000)) return nullptr;
    return main;
  }

  void TearDown() override {
    if (realNfs) TwkNfsService::Install(nullptr);
  }

  static QStringList lines(const MainViewController* main) {
    QStringList out;
    for (int r = 0; r < main->sideBarOutlineView()->numberOfRows(); ++r)
      out << main->sideBarOutlineView()->itemAtRow(r).data().toString();
    return out;
  }

  static int row(const MainViewController* main, const QString& title) { return int(lines(main).indexOf(title)); }

  static QString selectedTitle(const MainViewController* main) {
    const int r = main->sideBarOutlineView()->selectedRow();
    return r < 0 ? QString() : main->sideBarOutlineView()->itemAtRow(r).data().toString();
  }

  static QPoint rowCentre(const MainViewController* main, int r) {
    SideBarOutlineView* outline = main->sideBarOutlineView();
    return QPoint(80, outline->visualRect(outline->itemAtRow(r)).center().y());
  }

  static void click(MainViewController* main, int r, Qt::MouseButton button = Qt::LeftButton) {
    // The demo's disks fill more than the sidebar's height: bring the row into view as a person would.
    main->sideBarOutlineView()->scrollTo(main->sideBarOutlineView()->itemAtRow(r));
    QTest::mouseClick(main->sideBarOutlineView()->viewport(), button, {}, rowCentre(main, r));
  }

  // Opens the health sheet of `disk` (a disk list entry) as its row's button
  // does; null when no sheet shows within 10 s.
  DiskHealthViewController* openHealthSheet(const std::any& disk) {
    center.post(NotificationName::diskFunctionEntranceJumpToAnotherVC,
                {{UserInfoKey::diskFunctionEntranceTypeKey, std::string("diskHealth")},
                 {UserInfoKey::diskHealthCurrentDiskEntryKey, disk}});
    DiskHealthViewController* sheet = nullptr;
    (void)QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<DiskHealthViewController*>(w); s && s->isVisible()) sheet = s;
      return sheet != nullptr;
    }, 10000);
    return sheet;
  }

  std::string copyStick(const std::string& name) {
    std::filesystem::copy_file(machine.path("images/stick.img"), machine.path("images/" + name));
    return machine.path("images/" + name);
  }
};

TEST_F(MainWindowOnDemo, TheSidebarShowsTheDemoDisksGroupedAndTheFirstDiskSelected) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  EXPECT_EQ(lines(main), (QStringList{"External", "USB3.0 Portable SSD", "WINDATA", "Photos 2024", "Windows Data",
                                      "USB Flash Disk", "STICK", "USB 3.2 Flash Drive", "USB DRIVE", "USB Flash Drive",
                                      "CAMERA", "Secure Flash Disk", "Secure Flash Disk", "Internal", "APPLE SSD AP0512M",
                                      "Macintosh HD", "Macintosh HD - Data"}));
  SideBarOutlineView* outline = main->sideBarOutlineView();
  // Category rows 20 points high and never selectable; disk and volume rows 36.
  EXPECT_EQ(outline->visualRect(outline->itemAtRow(0)).height(), 20);
  EXPECT_EQ(outline->visualRect(outline->itemAtRow(1)).height(), 36);
  EXPECT_EQ(outline->visualRect(outline->itemAtRow(2)).height(), 36);
  EXPECT_TRUE(defaults.get(DefaultsKeys::isEnterMainVC));
  ASSERT_TRUE(main->currentContentVC());
  EXPECT_EQ(main->currentContentVC()->diskType(), DiskType::disk);
  EXPECT_EQ(main->currentContentVC()->diskEntry()->diskIdentifier, "disk2");

  // A click on a category selects nothing; a volume replaces the screen.
  click(main, 0);
  EXPECT_EQ(outline->selectedRow(), 1);
  reports.take();
  click(main, row(main, "Photos 2024"));
  EXPECT_EQ(selectedTitle(main), "Photos 2024");
  ASSERT_TRUE(main->currentContentVC());
  EXPECT_EQ(main->currentContentVC()->diskType(), DiskType::volume);
  EXPECT_EQ(main->currentContentVC()->volumeEntry()->volumeName, "Photos 2024");
  QTest::qWait(50);  // the replaced screen leaves at the next turn
  EXPECT_EQ(main->rightContainerView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
  const auto sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].activity, "Click_DiskItem");
  EXPECT_EQ(sent[0].attribute, "external volume");
}

TEST_F(MainWindowOnDemo, AttachAndDetachShowUpAndAnUnrelatedChangeKeepsTheSelection) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  click(main, row(main, "WINDATA"));
  ASSERT_EQ(selectedTitle(main), "WINDATA");
  const int selectedBefore = main->sideBarOutlineView()->selectedRow();

  const std::string id = machine.attach(copyStick("usb.img"), true, "Card Reader");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return lines(main).contains("Card Reader"); }, 60000)) << lines(main).join(", ").toStdString();
  EXPECT_EQ(selectedTitle(main), "WINDATA");
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), selectedBefore);
  // The new external disk stands with the external ones, before "Internal".
  EXPECT_LT(row(main, "Card Reader"), row(main, "Internal"));

  ASSERT_TRUE(machine.macsim({"detach", id}).ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lines(main).contains("Card Reader"); }, 60000));
  EXPECT_EQ(selectedTitle(main), "WINDATA");

  // The selected volume's disk goes: the first disk is selected.
  ASSERT_TRUE(machine.macsim({"detach", "disk2"}).ok());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lines(main).contains("WINDATA"); }, 60000));
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), 1);
  EXPECT_EQ(selectedTitle(main), "USB Flash Disk");
}

TEST_F(MainWindowOnDemo, ARightPressOpensTheMenuPanelWithoutChangingTheSelection) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  SideBarRightClickMenu* menu = main->sideBarRightClickMenu();
  const int selected = main->sideBarOutlineView()->selectedRow();

  // An internal disk offers nothing; a category has no menu.
  click(main, row(main, "APPLE SSD AP0512M"), Qt::RightButton);
  click(main, 0, Qt::RightButton);
  EXPECT_FALSE(menu->isVisible());

  click(main, row(main, "STICK"), Qt::RightButton);
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), selected);
  EXPECT_TRUE(menu->windowFlags() & Qt::Tool);
  EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(menu->testAttribute(Qt::WA_ShowWithoutActivating));
  std::vector<SideBarRightClickMenuActionType> actions;
  for (const auto& item : menu->menuModelArray()) actions.push_back(item.actionType);
  using A = SideBarRightClickMenuActionType;
  EXPECT_EQ(actions, (std::vector<A>{A::open, A::umount, A::rename, A::format}));
  EXPECT_EQ(menu->size(), QSize(160, 4 * 30 + 10));
  // The panel hangs down and right from the press.
  const QPoint press = main->sideBarOutlineView()->viewport()->mapToGlobal(rowCentre(main, row(main, "STICK")));
  EXPECT_EQ(menu->pos(), press);

  // Choosing "Rename" reports it and closes the panel; the next showing
  // starts with nothing chosen.
  // Its row is marked while it is open; its corners are the window's shape.
  SideBarOutlineView* outline = main->sideBarOutlineView();
  const QModelIndex stick = outline->itemAtRow(row(main, "STICK"));
  EXPECT_EQ(SidebarRows::menuRow(*outline), stick.data(vc::kit::ItemRole::Key).toString());
  const QRect ring = SidebarRows::volumeContainerRect(outline->visualRect(stick)).adjusted(0, 2, 0, -2);
  const QImage sidebar = outline->viewport()->grab().toImage();
  EXPECT_EQ(QColor(sidebar.pixel(ring.left() + 1, ring.center().y())), QColor("#057AFF"));
  EXPECT_FALSE(menu->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(menu->mask().contains(QPoint(8, 0)));
  EXPECT_TRUE(menu->mask().contains(QPoint(80, 60)));

  // A row shows the pressed colour while the button is down on it and is
  // chosen when it comes up.
  reports.take();
  QxzTableView* table = menu->sideBarRightClickMenuView()->tableView();
  const QRect renameRow = table->visualRect(table->model()->index(2, 0));
  QTest::mousePress(table->viewport(), Qt::LeftButton, {}, renameRow.center());
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->sideBarRightClickMenuView()->pressedRow(), 2);
  EXPECT_EQ(QColor(table->viewport()->grab().toImage().pixel(renameRow.right() - 12, renameRow.center().y())), QColor("#046EE5"));
  EXPECT_TRUE(reports.take().empty());
  QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, renameRow.center());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(SidebarRows::menuRow(*outline).isEmpty());
  const auto sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].activity, "Click_ContextMenu");
  EXPECT_EQ(ReportCapture::attribute(sent[0])["menu_item"], "rename_vol");
  click(main, row(main, "WINDATA"), Qt::RightButton);
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(table->selectedRow(), -1);

  // A left click anywhere in the sidebar closes it; a covered sidebar opens none.
  click(main, row(main, "Internal"));
  EXPECT_FALSE(menu->isVisible());
  center.post("sideBarAddMaskView");
  center.post("sideBarAddMaskView");
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->isMaskViewAdded(); }, 2000));
  QTest::qWait(50);
  int covers = 0;
  for (QWidget* w : main->leftContainerView()->findChildren<QWidget*>())
    if (w == reinterpret_cast<QWidget*>(main->sideBarMaskView()) && w->isVisible()) ++covers;
  EXPECT_EQ(covers, 1);
  main->showMenu(main->sideBarOutlineView()->viewport()->mapToGlobal(rowCentre(main, row(main, "STICK"))),
                 row(main, "STICK"));
  EXPECT_FALSE(menu->isVisible());
  center.post("sideBarRemoveMaskView");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isMaskViewAdded(); }, 2000));
}

// "Open" from the right-click menu where the file viewer opens nothing: the
// window says why instead of staying silent.
TEST_F(MainWindowOnDemo, ARightClickOpenThatOpensNothingSaysSo) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  vctest::TempDir dir;
  const std::string failing = dir / "xdg-open";  // as xdg-open answers when nothing handles folders
  vctest::writeFile(failing, "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(::chmod(failing.c_str(), 0755), 0);
  const std::vector<std::pair<std::string, QString>> cases = {
      {dir / "not-installed/xdg-open", "The volume could not be opened: xdg-open was not found"},
      {failing, "The volume could not be opened"},
  };
  for (const auto& [opener, text] : cases) {
    SCOPED_TRACE(opener);
    vc::Workspace workspace(vc::ProcessRunner::shared(), std::chrono::seconds(5), opener);
    vc::Workspace::setShared(&workspace);
    struct Restore {
      ~Restore() { vc::Workspace::setShared(nullptr); }
    } restore;
    click(main, row(main, "STICK"), Qt::RightButton);
    SideBarRightClickMenu* menu = main->sideBarRightClickMenu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->menuModelArray().front().actionType, SideBarRightClickMenuActionType::open);
    QxzTableView* table = menu->sideBarRightClickMenuView()->tableView();
    const QPoint openRow = table->visualRect(table->model()->index(0, 0)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, openRow);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, openRow);
    ErrorAlertViewController* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* s = qobject_cast<ErrorAlertViewController*>(w); s && s->isVisible() && !s->isDismissed()) sheet = s;
      return sheet != nullptr;
    }, 20000));
    EXPECT_EQ(sheet->titleTextView()->toPlainText(), "Error occurred");
    EXPECT_EQ(sheet->contentTextView()->toPlainText(), text);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->isDismissed(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->isMaskViewAdded(); }, 2000));
  }
}

TEST_F(MainWindowOnDemo, AFullSidebarScrollsWithItsOwnScrollerBesideTheRows) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  SideBarOutlineView* outline = main->sideBarOutlineView();
  auto* scroller = qobject_cast<TransparentScroller*>(outline->verticalScroller());
  ASSERT_TRUE(scroller);
  for (const char* name : {"Archive Disk", "Camera Card", "Backup Drive"})
    machine.attach(machine.makeImage(name, 64ull << 20), true, name);
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(main, "Backup Drive") >= 0; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->isVisible(); }, 2000));
  EXPECT_FALSE(outline->verticalScrollBar()->isVisible());
  EXPECT_EQ(scroller->width(), SideBarScrollView::kVerticalScrollerWidth);
  EXPECT_EQ(scroller->geometry().right(), outline->contentsRect().right());
  // The rows end where the scroller begins.
  EXPECT_EQ(outline->viewport()->mapTo(outline, outline->visualRect(outline->itemAtRow(1)).topRight()).x() + 1,
            scroller->geometry().left());

  // Both ways: the scroller moves the rows, and the rows move the scroller.
  scroller->setValue(scroller->maximum());
  EXPECT_EQ(outline->verticalScrollBar()->value(), outline->verticalScrollBar()->maximum());
  const int last = outline->numberOfRows() - 1;
  EXPECT_LE(outline->visualRect(outline->itemAtRow(last)).bottom(), outline->viewport()->height());
  outline->verticalScrollBar()->setValue(0);
  EXPECT_EQ(scroller->value(), 0);

  // In a window tall enough for every row there is none, and the rows take the whole width.
  main->window()->resize(main->window()->width(), 1600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !scroller->isVisible(); }, 2000));
  EXPECT_FALSE(outline->verticalScrollBar()->isVisible());
  EXPECT_EQ(outline->visualRect(outline->itemAtRow(1)).width(), outline->viewport()->width());
}

// The BitLocker stick scripts/run attaches, as a newcomer meets it: a bare
// volume whose one row offers Unlock, and the printed password opens it in
// the pop-up.
TEST_F(MainWindowOnDemo, TheBitLockerStickUnlocksWithThePrintedPassword) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  // The demo's own stick.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(main, "Secure Flash Disk") >= 0; }, 20000));
  const int stick = row(main, "Secure Flash Disk");
  main->sideBarOutlineView()->selectRow(stick + 1, false);  // its one volume
  FunctionEntranceRowView* unlock = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* r : main->rightContainerView()->findChildren<FunctionEntranceRowView*>())
          if (r->isVisible() && r->buttonTitle() == "Unlock") unlock = r;
        return unlock != nullptr;
      },
      10000));
  QTest::mouseClick(unlock->clickButton(), Qt::LeftButton);
  BitLockerPopWinContainerViewController* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* p = qobject_cast<BitLockerPopWinContainerViewController*>(w); p && p->isVisible()) popup = p;
        return popup != nullptr;
      },
      20000));
  auto confirmWith = [&](const QString& text) {
    BitLockerCredentialPage* page = popup->currentPage();
    QLineEdit* field = page->passVC()->passwordSecureTextField();
    field->selectAll();
    QTest::keyClicks(field, text);
    QPointer<BitLockerCredentialPage> checking = page;
    QTest::mouseClick(page->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checking || !checking->isChecking(); }, 20000));
  };
  QPointer<BitLockerPopWinContainerViewController> open(popup);
  bool mountAnswered = false;
  vc::ObserverToken answer = center.addObserver(NotificationName::bitLockerNFSMoutResult,
                                                [&](const vc::Notification&) { mountAnswered = true; });
  confirmWith("not the password");
  ASSERT_TRUE(open);
  EXPECT_TRUE(popup->isShaking());
  confirmWith("volcraft-demo");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000));
  // The mount starts after the pop-up has gone; its answer comes to this
  // test's centre, so the test ends only once it has come.
  EXPECT_TRUE(QTest::qWaitFor([&] { return mountAnswered; }, 30000));
}

// The visible entrance row of the page on show whose button reads `title`.
FunctionEntranceRowView* shownRow(MainViewController* main, const QString& title) {
  for (auto* r : main->rightContainerView()->findChildren<FunctionEntranceRowView*>())
    if (r->isVisible() && r->buttonTitle() == title) return r;
  return nullptr;
}

BitLockerPopWinContainerViewController* shownPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<BitLockerPopWinContainerViewController*>(w); p && p->isVisible()) return p;
  return nullptr;
}

// A newcomer without the stick's password: the key finder, reached through
// the pop-up's pages, finds the recovery key saved on the demo machine's
// other stick and unlocks the BitLocker stick; the page then offers Lock,
// and Lock brings Unlock back.
TEST_F(MainWindowOnDemo, TheKeyFinderUnlocksTheBitLockerStickWithTheKeySavedOnTheOtherStick) {
  MainViewController* main = startServing();
  ASSERT_TRUE(main);
  const int stick = row(main, "Secure Flash Disk");
  // The stick's one volume is named after the stick, not by its identifier.
  EXPECT_EQ(lines(main).value(stick + 1), "Secure Flash Disk");

  // Its recovery key, saved as a recovery-key text on the demo's FAT stick.
  std::string recoveryId, keys;
  // Read off the main thread, as the application reads it.
  const auto disks = std::async(std::launch::async, [&] { return delegate->deviceModule()->GetAllDiskInfo(); }).get();
  for (const UIDiskEntry& d : disks)
    for (const UIVolumeEntry& v : d.pArrVolume) {
      if (d.diskName == "Secure Flash Disk" && v.bitLockerVolumeID) {
        const auto ids = EntranceBitLockerManager::getRecoveryKeyID(*v.bitLockerVolumeID);
        if (!ids.empty()) recoveryId = ids.front();
      }
      if (v.volumeName == "STICK" && v.mountPoint) keys = *v.mountPoint;
    }
  ASSERT_FALSE(recoveryId.empty());
  ASSERT_EQ(keys, machine.path("Volumes/STICK"));
  std::ifstream recoveryFile(std::string(VC_BIN_DIR) + "/../macsim-data/bitlocker-stick.img.recovery-password");
  std::string recovery;
  std::getline(recoveryFile, recovery);
  ASSERT_EQ(recovery.size(), 55u);
  std::string text = "\xFF\xFE";  // UTF-16LE, as Windows saves it
  for (char c : "BitLocker Drive Encryption recovery key\r\n\r\nIdentifier:\r\n\t" + recoveryId +
                    "\r\n\r\nRecovery Key:\r\n\t" + recovery + "\r\n")
    text += std::string{c, '\0'};
  std::filesystem::create_directories(keys + "/Backup");
  const std::string keyName = "BitLocker Recovery Key " + recoveryId + ".TXT";
  std::ofstream(keys + "/Backup/" + keyName, std::ios::binary) << text;

  click(main, stick + 1);
  FunctionEntranceRowView* unlock = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (unlock = shownRow(main, "Unlock")) != nullptr; }, 10000));
  QTest::mouseClick(unlock->clickButton(), Qt::LeftButton);
  BitLockerPopWinContainerViewController* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (popup = shownPopup()) != nullptr; }, 20000));
  QPointer<BitLockerPopWinContainerViewController> open(popup);
  // Password page, recovery-key page, key finder.
  QTest::mouseClick(popup->currentPage()->underlinedButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->currentViewControllerIndex() == 1 && popup->currentPage() &&
                                           popup->currentPage()->cancelButton()->isVisible(); }, 5000));
  QTest::qWait(400);  // the slide ends
  QTest::mouseClick(popup->currentPage()->cancelButton(), Qt::LeftButton);
  BitLockerKeyFinderViewController* finder = popup->keyFinderView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->isVisible(); }, 5000));
  // The grown pop-up stays centred over the window.
  QWidget* window = main->window();
  EXPECT_NEAR(popup->geometry().center().x(), window->geometry().center().x(), 1);
  EXPECT_LE(popup->geometry().right(), window->geometry().right());
  // The stick is offered and chosen.
  ASSERT_EQ(finder->dataSource().size(), 1);
  EXPECT_TRUE(finder->comboboxLabel()->text().startsWith("Secure Flash Disk ("));

  QTest::mouseClick(finder->findButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->status() != BitLockerKeyFinderState::finding; }, 20000));
  ASSERT_EQ(finder->status(), BitLockerKeyFinderState::findSuccess);
  QTest::qWait(50);  // the state is shown on the next turn
  // The path as the Mac sees it.
  EXPECT_EQ(finder->findSuccessView()->recoveryFilePathButton()->customTitle().toStdString(),
            "/Volumes/STICK/Backup/" + keyName);
  EXPECT_EQ(finder->tipsLabel()->text().toStdString(), "Recovery key found. Click “Unlock It” to unlock the volume.");
  QTest::qWait(50);
  QTest::mouseClick(finder->unlockItButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->status() == BitLockerKeyFinderState::findUnlockSuccess; }, 30000));
  QTest::qWait(50);
  EXPECT_EQ(finder->tipsLabel()->text().toStdString(), "BitLocker volume is unlocked");
  EXPECT_TRUE(finder->doneButton()->isVisible());
  QTest::mouseClick(finder->doneButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 5000));

  // The page follows the volume: unlocked, it offers Lock, and no second unlock.
  FunctionEntranceRowView* lock = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (lock = shownRow(main, "Lock")) != nullptr; }, 20000));
  EXPECT_EQ(lock->titleLabel()->toolTip(), "BitLocker volume is unlocked");
  EXPECT_EQ(shownRow(main, "Unlock"), nullptr);
  QTest::mouseClick(lock->clickButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow(main, "Unlock") != nullptr; }, 30000));
  EXPECT_EQ(shownRow(main, "Unlock")->titleLabel()->toolTip(), "This volume is encrypted with BitLocker");
  delegate->menu().quitAppMenuItem->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 20000));
}

// The entrance page on show: its capacity badge, then each tile as
// "title=size", then the space-analysis row's title when it has one.
QString shownFigures(MainViewController* main) {
  QStringList out;
  DiskFunctionEntranceViewController* page = nullptr;
  for (auto* p : main->rightContainerView()->findChildren<DiskFunctionEntranceViewController*>())
    if (p->isVisible()) page = p;
  if (!page) return QString();
  out << page->diskCapacityLabel()->text();
  if (page->documentView())
    for (auto* tile : page->documentView()->findChildren<DiskStorageView*>())
      out << tile->containerNameLabel()->text() + "=" + tile->storageLabel()->text();
  if (FunctionEntranceRowView* r = page->rowView(EntranceLayout::Row::spaceAnalyze); r && r->isVisible())
    out << r->titleLabel()->toolTip();
  return out.join(" | ");
}

// Total and used bytes of the stick's NTFS as an independent reader sees
// it: decrypted by dislocker, counted by ntfsinfo.
std::pair<int64_t, int64_t> decryptedNtfsFigures(const std::string& image, const std::string& plain) {
  if (runTool({"dislocker-file", "-q", "-V", image, "-uvolcraft-demo", "--", plain}).exitStatus != 0) return {};
  const std::string info = runTool({"ntfsinfo", "-m", plain}).out;
  auto number = [&](const char* name) {
    std::smatch m;
    return std::regex_search(info, m, std::regex(std::string(name) + R"(:\s*([0-9]+))")) ? std::stoll(m[1]) : 0;
  };
  const int64_t cluster = number("Cluster Size"), clusters = number("Volume Size in Clusters");
  return {clusters * cluster, (clusters - number("Free Clusters")) * cluster};
}

// Unlocked, the stick's page shows what its decrypted file system holds;
// locked, before the unlock and after the lock alike, its space is unknown.
TEST_F(MainWindowOnDemo, TheBitLockerStickShowsItsDecryptedSpaceWhileUnlockedAndUnknownWhileLocked) {
  const auto [total, used] = decryptedNtfsFigures(machine.path("images/bitlocker-stick.img"), tmp / "plain.img");
  ASSERT_GT(used, 0);
  MainViewController* main = startServing();
  ASSERT_TRUE(main);
  const int stick = row(main, "Secure Flash Disk");
  // The stick's disk page, then its volume's page anew, with `button` on its row.
  auto reselect = [&](const QString& button) {
    click(main, stick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow(main, button) == nullptr; }, 10000));
    click(main, stick + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow(main, button) != nullptr; }, 10000));
  };
  click(main, stick + 1);
  FunctionEntranceRowView* unlock = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (unlock = shownRow(main, "Unlock")) != nullptr; }, 10000));
  // The space analyzer's title is set on the next turn.
  auto shows = [&](const QStringList& figures) {
    return QTest::qWaitFor([&] { return shownFigures(main) == figures.join(" | "); }, 2000);
  };
  const QStringList locked{"16.78 (MB)", "Used=Unknown", "Unused=Unknown"};
  EXPECT_TRUE(shows(locked)) << shownFigures(main).toStdString();

  QTest::mouseClick(unlock->clickButton(), Qt::LeftButton);
  BitLockerPopWinContainerViewController* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (popup = shownPopup()) != nullptr; }, 20000));
  QTest::keyClicks(popup->currentPage()->passVC()->passwordSecureTextField(), "volcraft-demo");
  QTest::mouseClick(popup->currentPage()->okButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow(main, "Lock") != nullptr; }, 30000));
  const QStringList unlocked{EntranceLayout::sizeText(total), "Used=" + EntranceLayout::sizeText(used), "Others=--",
                             "Unused=" + EntranceLayout::sizeText(total - used),
                             "Space Analyzer (" + EntranceLayout::compactSizeText(used) + "/" +
                                 EntranceLayout::compactSizeText(total) + ")"};
  EXPECT_TRUE(shows(unlocked)) << shownFigures(main).toStdString();
  // A new page, made from the device model's record as it stands then, agrees.
  reselect("Lock");
  EXPECT_TRUE(shows(unlocked)) << shownFigures(main).toStdString();

  QTest::mouseClick(shownRow(main, "Lock")->clickButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow(main, "Unlock") != nullptr; }, 30000));
  EXPECT_TRUE(shows(locked)) << shownFigures(main).toStdString();
  reselect("Unlock");
  EXPECT_TRUE(shows(locked)) << shownFigures(main).toStdString();
  delegate->menu().quitAppMenuItem->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 20000));
}

TEST_F(MainWindowOnDemo, TheMenuButtonOfARowOpensItsMenu) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  SideBarOutlineView* outline = main->sideBarOutlineView();
  const int r = row(main, "USB Flash Disk");
  const QRect rowRect(0, outline->visualRect(outline->itemAtRow(r)).top(), outline->viewport()->width(),
                      outline->visualRect(outline->itemAtRow(r)).height());
  QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                    SidebarRows::menuButtonRect(rowRect, SidebarRows::header).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->sideBarRightClickMenu()->isVisible(); }, 2000));
  ASSERT_EQ(main->sideBarRightClickMenu()->menuModelArray().size(), 1u);
  EXPECT_EQ(main->sideBarRightClickMenu()->menuModelArray()[0].actionType, SideBarRightClickMenuActionType::eject);
}

TEST_F(MainWindowOnDemo, ReadingErrorsShowOneSheetAtATimeAndCloseTakesItDown) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  auto shownSheets = [] {
    QSet<ErrorAlertViewController*> sheets;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* sheet = qobject_cast<ErrorAlertViewController*>(w); sheet && sheet->isVisible() && !sheet->isDismissed())
        sheets.insert(sheet);
    return sheets;
  };
  center.post("foundBadDisk");
  center.post("foundBadDisk");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownSheets().empty(); }, 2000));
  QTest::qWait(100);
  ASSERT_EQ(shownSheets().size(), 1);
  ErrorAlertViewController* sheet = *shownSheets().begin();
  EXPECT_EQ(sheet->parentWidget(), main->window()) << "a sheet of the main window";
  EXPECT_EQ(sheet->titleTextView()->toPlainText(), "Reading error!");
  EXPECT_EQ(sheet->contentTextView()->toPlainText(), "An error occurred while reading disk information!");
  EXPECT_EQ(sheet->okButton()->customTitle().value_or(""), "Close");
  EXPECT_FALSE(sheet->iconImageView()->pixmap().isNull());
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  // The sidebar keeps the last list.
  EXPECT_TRUE(lines(main).contains("WINDATA"));

  QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownSheets().empty(); }, 2000));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  // The next failure brings a new sheet.
  center.post("foundBadDisk");
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownSheets().size() == 1; }, 2000));
}

TEST_F(MainWindowOnDemo, FeatureButtonsTakeThePlaceOfTheDeviceScreenAndKeepItThroughChanges) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  defaults.set(DefaultsKeys::cloneModuleTaskId, uint64_t(7));
  reports.take();
  QTest::mouseClick(main->speedTestButton(), Qt::LeftButton);
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), -1);
  EXPECT_TRUE(defaults.get(DefaultsKeys::isSelectedBottomList));
  EXPECT_TRUE(main->speedTestButton()->state());
  EXPECT_FALSE(main->cloneButton()->state());
  EXPECT_EQ(defaults.get(DefaultsKeys::cloneModuleTaskId), 0u);
  EXPECT_TRUE(reports.take().empty());

  // A device change refills the sidebar but selects nothing while a feature shows.
  machine.attach(copyStick("usb.img"), true, "Card Reader");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lines(main).contains("Card Reader"); }, 60000));
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), -1);
  EXPECT_TRUE(main->speedTestButton()->state());

  QTest::mouseClick(main->cloneButton(), Qt::LeftButton);
  EXPECT_TRUE(main->cloneButton()->state());
  EXPECT_FALSE(main->speedTestButton()->state());
  const auto sent = reports.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].activity, "Click_TabClone");
  QApplication::processEvents();
  auto* clone = main->rightContainerView()->findChild<CloneContainerViewController*>();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->isVisible());
  EXPECT_EQ(clone->currentViewControllerIndex(), 0);

  // The entrance's clone row opens the clone screens with its disk as source.
  UIDiskEntry stick;
  {
    vc::MainThreadWatch::Allowance reading;  // the test's own look at the model, which reads the BitLocker stick
    for (const UIDiskEntry& d : delegate->deviceModule()->GetAllDiskInfo())
      if (d.diskName == "USB Flash Disk") stick = d;
  }
  center.post(NotificationName::diskFunctionEntranceJumpToAnotherVC,
              {{UserInfoKey::diskFunctionEntranceTypeKey, std::string("cloneDisk")}});
  center.post(NotificationName::diskEntranceSendParamToCloneVC, {{UserInfoKey::diskEntryKey, stick}});
  QApplication::processEvents();
  clone = main->rightContainerView()->findChild<CloneContainerViewController*>();
  ASSERT_NE(clone, nullptr);
  ASSERT_TRUE(clone->cloneDiskVC()->leftDiskEntry().has_value());
  EXPECT_EQ(clone->cloneDiskVC()->leftDiskEntry()->diskIdentifier, stick.diskIdentifier);
  EXPECT_TRUE(clone->cloneDiskVC()->sourcesEnable());

  // The entrance's wiper row opens the wiper on its first step.
  center.post(NotificationName::diskFunctionEntranceJumpToAnotherVC,
              {{UserInfoKey::diskFunctionEntranceTypeKey, std::string("diskWiper")}});
  QApplication::processEvents();
  auto* wiper = main->rightContainerView()->findChild<DiskWipperContainerViewController*>();
  ASSERT_NE(wiper, nullptr);
  EXPECT_TRUE(wiper->isVisible());
  EXPECT_EQ(wiper->currentViewControllerIndex(), 0);

  // Selecting a device turns every button off again.
  click(main, row(main, "STICK"));
  EXPECT_FALSE(main->cloneButton()->state());
  EXPECT_FALSE(defaults.get(DefaultsKeys::isSelectedBottomList));
}

TEST_F(MainWindowOnDemo, TheHealthRowOpensTheHealthSheetAndDuplicateFilesItsPage) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  QTest::mouseClick(main->duplicateFilesButton(), Qt::LeftButton);
  EXPECT_TRUE(main->duplicateFilesButton()->state());
  EXPECT_TRUE(main->rightContainerView()->findChild<DuplicateFilesViewController*>());

  std::any disk;
  for (const UIDiskEntry& d : delegate->environment().diskList->latestDiskList())
    if (d.diskIdentifier == "disk2") disk = d;
  ASSERT_TRUE(disk.has_value());
  DiskHealthViewController* sheet = openHealthSheet(disk);
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->currentDiskEntry());
  EXPECT_EQ(sheet->currentDiskEntry()->diskIdentifier, "disk2");
  EXPECT_EQ(sheet->currentDiskLabel()->toolTip(),
            sheet->getCurrentDiskLabelValue(std::any_cast<UIDiskEntry>(disk)));
  QPointer<DiskHealthViewController> alive(sheet);
  QTest::mouseClick(sheet->systemCloseButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
}

// The external SSD's health from a machine that never had the SMART driver:
// "Pendding" installs the driver the build laid out; a set-up that fails
// says so on the sheet; the system holds the driver until the user allows
// it ("Go to Settings" of the second guide reaches Privacy & Security), and
// the next "Pendding" loads it and the sheet shows the disk's SMART values.
TEST_F(MainWindowOnDemo, TheExternalDisksHealthIsReadAfterInstallAndAllow) {
  const std::string driver = "com.binaryfruit.driver.SATSMARTDriver";
  auto system = [&](const char* key) { return machine.machine()["system"].value(key, nlohmann::json::array()); };
  auto guide = [] {
    SettingGuide2ViewController* shown = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* g = qobject_cast<SettingGuide2ViewController*>(w); g && g->isVisible()) shown = g;
    return shown;
  };
  MainViewController* main = start();
  ASSERT_TRUE(main);
  std::any disk;
  for (const UIDiskEntry& d : delegate->environment().diskList->latestDiskList())
    if (d.diskName == "USB3.0 Portable SSD") disk = d;
  ASSERT_TRUE(disk.has_value());
  DiskHealthViewController* sheet = openHealthSheet(disk);
  ASSERT_TRUE(sheet);
  CheckAccessView* panel = sheet->checkAccessView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isCheckAccessViewAdded() && panel->penddingButton()->isEnabled(); },
                              20000));
  EXPECT_FALSE(panel->setupFailureLabel()->isVisible());

  machine.injectFault("kextload", {"*"}, 1, "", "kextload: failed\n", 1);
  QTest::mouseClick(panel->penddingButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->setupFailureLabel()->isVisible(); }, 30000));
  EXPECT_EQ(panel->setupFailureLabel()->text(), "The extension could not be installed.");
  EXPECT_TRUE(panel->penddingButton()->isEnabled());
  EXPECT_FALSE(guide()) << "nothing to allow: no guide to the settings";

  QTest::mouseClick(panel->penddingButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return guide() != nullptr; }, 30000));
  EXPECT_FALSE(panel->setupFailureLabel()->isVisible());
  EXPECT_TRUE(sheet->isCheckAccessViewAdded());
  EXPECT_EQ(system("kextsAwaitingApproval"), nlohmann::json::array({driver}));
  QTest::mouseClick(guide()->goSettingButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return system("allowedKexts") == nlohmann::json::array({driver}); }, 20000));
  guide()->window()->close();

  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->penddingButton()->isEnabled(); }, 20000));
  QTest::mouseClick(panel->penddingButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !sheet->isCheckAccessViewAdded() && !sheet->isLoadingViewAdded() &&
               sheet->currentStatusLabel()->toolTip() == "Good";
      },
      30000));
  EXPECT_EQ(system("loadedKexts"), nlohmann::json::array({driver}));
  EXPECT_FALSE(sheet->diskHealthAttributeEntries().empty());
  QPointer<DiskHealthViewController> alive(sheet);
  QTest::mouseClick(sheet->systemCloseButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
}

// The sheet's access check of an external disk runs on its worker and may
// start only after the sheet, and the application with it, have gone: every
// thread of the process's pool is held until then, so the check waits in
// the queue. What it reads must still be there.
TEST_F(MainWindowOnDemo, AHealthCheckLeftQueuedRunsSafelyAfterTheApplicationHasGone) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  std::any disk;
  for (const UIDiskEntry& d : delegate->environment().diskList->latestDiskList())
    if (d.diskIdentifier == "disk2") disk = d;
  ASSERT_TRUE(disk.has_value());
  vc::ConcurrentQueue& pool = vc::Dispatch::global();
  vctest::Countdown held(int(pool.threadCount())), release(1);
  for (size_t i = 0; i < pool.threadCount(); ++i)
    pool.async([&] {
      held.countDown();
      release.waitFor(std::chrono::seconds(60));
    });
  ASSERT_TRUE(held.waitFor());
  DiskHealthViewController* sheet = openHealthSheet(disk);
  ASSERT_TRUE(sheet);
  QPointer<DiskHealthViewController> alive(sheet);
  QTest::mouseClick(sheet->systemCloseButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
  delegate.reset();
  release.countDown();
  EXPECT_TRUE(pool.waitUntilIdle(std::chrono::seconds(120)));
}

// A screen's worker that ends after the application has gone asks its
// environment for the device model: it gets none, and reaches nothing freed.
TEST_F(MainWindowOnDemo, ScreensReachTheDeviceModelOnlyWhileTheApplicationLives) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  const CloneScreenEnvironment clone = main->cloneScreenEnvironment();
  const DiskFunctionEnvironment function = main->diskFunctionEnvironment();
  ASSERT_TRUE(clone.deviceModule());
  EXPECT_EQ(function.deviceModule(), delegate->deviceModule());
  delegate.reset();
  EXPECT_FALSE(clone.deviceModule());
  EXPECT_FALSE(function.deviceModule());
}

// Counts the ticks of a 50 ms timer on the main thread and keeps the longest
// gap between two: a main thread that waits on a tool shows as a gap as long
// as the tool takes.
struct MainThreadPulse {
  MainThreadPulse() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      longestGap = std::max(longestGap, now - last);
      last = now;
      ++ticks;
    });
    clock.start();
    timer.start(50);
  }
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longestGap = 0;
  int ticks = 0;
};

// Sets how slowly this process's macsim tools answer, and back to their own
// pace when it goes. The variable is made before any worker runs a tool: a
// later change only swaps the text a tool reads.
struct SlowTools {
  SlowTools() { set("0"); }
  ~SlowTools() { set("0"); }
  static void set(const char* seconds) { ::setenv("MACSIM_SLOW_TOOLS", seconds, 1); }
};

// While every macsim tool takes 5 s to answer, selecting disks, the health
// sheet and the start of a speed test leave the window answering: clicks are
// taken and a timer on the main thread keeps firing all along.
TEST_F(MainWindowOnDemo, WithEveryToolTakingFiveSecondsTheWindowKeepsAnswering) {
  constexpr qint64 kSlowMs = 5000;
  SlowTools slow;
  MainViewController* main = start();
  ASSERT_TRUE(main);
  slow.set("5");
  MainThreadPulse pulse;

  // Each disk's page asks smartctl, an external disk's the SMART driver first.
  for (const char* disk : {"USB3.0 Portable SSD", "APPLE SSD AP0512M"}) {
    click(main, row(main, disk));
    EXPECT_EQ(selectedTitle(main), disk);
  }
  std::any disk;
  for (const UIDiskEntry& d : delegate->environment().diskList->latestDiskList())
    if (d.diskName == "APPLE SSD AP0512M") disk = d;
  const qint64 opened = pulse.clock.elapsed();
  DiskHealthViewController* sheet = openHealthSheet(disk);
  ASSERT_TRUE(sheet);
  // The internal disk's values come from smartctl.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QString status = sheet->currentStatusLabel()->toolTip();
    return !sheet->isLoadingViewAdded() && !status.isEmpty() && status != "--";
  }, 60000));
  EXPECT_GE(pulse.clock.elapsed() - opened, kSlowMs) << "the tools were slow";
  QPointer<DiskHealthViewController> alive(sheet);
  QTest::mouseClick(sheet->systemCloseButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));

  QTest::mouseClick(main->speedTestButton(), Qt::LeftButton);
  auto* speed = main->rightContainerView()->findChild<SpeedTestViewController*>();
  ASSERT_NE(speed, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return speed->currentVolumeEntry().has_value(); }, 60000));
  speed->testDataButton()->click();
  const auto& sizes = SpeedTestModel::testDataSizes();
  speed->clickedListViewIndex(speed->testDataListView(),
                              int(std::find(sizes.begin(), sizes.end(), "16 MB") - sizes.begin()));
  QTest::mouseClick(speed->startButton(), Qt::LeftButton);
  EXPECT_TRUE(speed->isSpeedTesting());
  QTest::qWait(int(kSlowMs));

  EXPECT_LT(pulse.longestGap, kSlowMs / 2) << "the main thread waited";
  EXPECT_GE(pulse.ticks, pulse.clock.elapsed() / 50 / 4) << "the timer kept firing";
  slow.set("0");
  QTest::mouseClick(speed->startButton(), Qt::LeftButton);  // asks to stop
  AlertViewController* confirm = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (auto* a : main->window()->findChildren<AlertViewController*>())
      if (a->isVisible()) confirm = a;
    return confirm != nullptr;
  }, 10000));
  QTest::mouseClick(confirm->sureButton(), Qt::LeftButton);
  EXPECT_FALSE(speed->isSpeedTesting());
}

TEST_F(MainWindowOnDemo, AFailedBitLockerMountShowsTheFailureStripOverTheWindow) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  center.post("bitLockerNFSMoutFailed");
  UnlockBitLockerFailedTipsView* strip = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (strip = main->findChild<UnlockBitLockerFailedTipsView*>()) != nullptr; },
                              2000));
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->contentLabel()->text(), "Please turn off BitLocker protection for this volume first.");
  EXPECT_EQ(strip->geometry().bottom() + 1, main->height() - UnlockBitLockerFailedTipsView::kBottomGap);
}

TEST_F(MainWindowOnDemo, ClosingWhileATaskRunsAsksThroughTheConfirmExitRoad) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  defaults.set(DefaultsKeys::isTasking, true);
  main->systemCloseButton()->onClick();
  ASSERT_TRUE(confirmWindow);
  EXPECT_TRUE(main->window()->isVisible());
  confirmAnswer(ConfirmExitChoice::stay);
  EXPECT_EQ(quits, 0);

  defaults.set(DefaultsKeys::isTasking, false);
  main->systemCloseButton()->onClick();
  EXPECT_FALSE(main->window()->isVisible());
  EXPECT_EQ(quits, 0);  // the application runs on
}

// The start-up read finds no disk (the disk tool fails), then Retry finds
// them: the loading cover goes and the sidebar is filled.
TEST_F(MainWindowOnDemo, RetryAfterAFailedFirstReadRemovesTheLoadingCover) {
  machine.injectFault("diskutil", {"list"}, 1, "", "simulated failure");
  std::atomic<int> loadingErrors{0};
  tokens.push_back(center.addObserver("showLoadingError", [&](const vc::Notification&) { ++loadingErrors; }));
  makeDelegate();
  auto* window = qobject_cast<MainWindowController*>(delegate->mainWindowController());
  ASSERT_TRUE(window);
  MainViewController* main = window->contentViewController();
  main->setRetryDelayMs(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loadingErrors > 0; }, 20000));
  LaunchLoadingView* loading = main->launchLoadingView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loading->retryButton()->isVisible(); }, 2000));
  EXPECT_TRUE(main->isLaunchLoadingViewAdded());
  EXPECT_TRUE(loading->errorTipsLabel()->isVisible());
  EXPECT_EQ(loading->errorTipsLabelWidth(),
            int(std::ceil(QFontMetricsF(loading->errorTipsLabel()->font())
                              .horizontalAdvance(loading->errorTipsLabel()->text()))) + 40);

  nlohmann::json m = machine.machine();
  m.erase("faults");
  machine.writeMachine(m);
  QTest::mouseClick(loading->retryButton(), Qt::LeftButton);
  EXPECT_FALSE(loading->retryButton()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main->isLaunchLoadingViewAdded(); }, 30000));
  EXPECT_FALSE(loading->isVisible());
  EXPECT_TRUE(lines(main).contains("WINDATA"));
  EXPECT_EQ(main->sideBarOutlineView()->selectedRow(), 1);
  EXPECT_TRUE(defaults.get(DefaultsKeys::isEnterMainVC));
}

}  // namespace
