// The right-click operations reached from the main window: a chosen menu
// item opens its sheet, and a disk that a running task uses offers its
// items dimmed and runs none of them.
#include <QTest>

#include "App/AppShellFixture.h"
#include "Shared/Defaults.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/QxzTableView.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/MainVC/DiskMenuOperations.h"
#include "ViewController/Main/MainVC/MainViewController.h"
#include "ViewController/Main/MainVC/MainWindowController.h"

namespace {

using namespace vctest;

class MainWindowOperations : public AppShellFixture {
 protected:
  MainViewController* start() {
    watchFetchAllDisk();
    makeDelegate();
    auto* window = qobject_cast<MainWindowController*>(delegate->mainWindowController());
    if (!window || !waitForFirstList()) return nullptr;
    MainViewController* main = window->contentViewController();
    if (!QTest::qWaitFor([&] { return !main->isLaunchLoadingViewAdded(); }, 10000)) return nullptr;
    return main;
  }
  static int row(const MainViewController* main, const QString& title) {
    for (int r = 0; r < main->sideBarOutlineView()->numberOfRows(); ++r)
      if (main->sideBarOutlineView()->itemAtRow(r).data().toString() == title) return r;
    return -1;
  }
  static void rightClick(MainViewController* main, int r) {
    SideBarOutlineView* outline = main->sideBarOutlineView();
    QTest::mouseClick(outline->viewport(), Qt::RightButton, {},
                      QPoint(80, outline->visualRect(outline->itemAtRow(r)).center().y()));
  }
  static void choose(MainViewController* main, int item) {
    QxzTableView* table = main->sideBarRightClickMenu()->sideBarRightClickMenuView()->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(item, 0)).center());
  }
  RenameDiskAlertViewController* renameSheet(MainViewController* main) {
    QApplication::processEvents();
    for (auto* s : main->window()->findChildren<RenameDiskAlertViewController*>())
      if (SheetPresenter::shared().isShowing(s)) return s;
    return nullptr;
  }
};

TEST_F(MainWindowOperations, ChoosingRenameOpensTheRenameSheetUnlessTheDiskIsBusy) {
  MainViewController* main = start();
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->operations());
  const int windata = row(main, "WINDATA");
  ASSERT_GE(windata, 0);

  rightClick(main, windata);
  ASSERT_TRUE(main->sideBarRightClickMenu()->isVisible());
  const auto& items = main->sideBarRightClickMenu()->menuModelArray();
  ASSERT_EQ(items[2].actionType, SideBarRightClickMenuActionType::rename);
  EXPECT_TRUE(items[2].enabled);
  choose(main, 2);
  RenameDiskAlertViewController* sheet = renameSheet(main);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->descTextView()->toPlainText().contains("WINDATA"));
  EXPECT_TRUE(Defaults::standard().get(DefaultsKeys::isAlertShowing));
  SheetPresenter::shared().dismiss(sheet);

  // A running task holds disk2: its volumes' items are dimmed and do nothing.
  delegate->taskModule()->AddTaskDisk(777, "disk2");
  rightClick(main, windata);
  ASSERT_TRUE(main->sideBarRightClickMenu()->isVisible());
  for (const auto& item : main->sideBarRightClickMenu()->menuModelArray()) EXPECT_FALSE(item.enabled);
  choose(main, 2);
  EXPECT_EQ(renameSheet(main), nullptr);
  delegate->taskModule()->RemoveTaskDisk(777);
  main->removeRightClickMenu();
}

}  // namespace
