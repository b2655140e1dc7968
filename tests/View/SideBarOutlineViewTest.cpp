/*
 * Tests a sidebar outline: how left and right clicks are reported, what is selected, and what
 * stays as it is. A left click selects the row, then calls the delegate, then posts a
 * notification; a right click calls the delegate alone. The delegate and the notification observer
 * write to one shared log, so a test can check their order as well as their content. The fixture
 * fills the tree, expands it and subscribes before each test.
 */
#include "View/SideBarOutlineView.h"

#include <QTest>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ItemTreeModel.h"
#include "uisupport/ModelCheck.h"
#include "Platform/NotificationCenter.h"

namespace {

using vc::kit::Item;
namespace ItemRole = vc::kit::ItemRole;

class Recorder : public QObject, public SideBarOutlineViewDelegate {
 public:
  // Points to the fixture's log, so delegate calls and notifications end up in one sequence.
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void rightMouseClickedRowView(QPointF point, int index) override {
    log->push_back("right " + std::to_string(index));
    lastPoint = point;
  }
  void leftMouseClickedSideBarOutline() override { log->push_back("left"); }
  QPointF lastPoint;
};

class SideBar : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fully expanded, the rows are 0 external, 1 disk2, 2 disk2s1, 3 disk2s2, 4 internal and 5
    // disk0; the row numbers in the tests rely on this order.
    Item external{QStringLiteral("external"), QStringLiteral("External"), {}, 0, 0, false};
    Item disk{QStringLiteral("disk2"), QStringLiteral("Stick")};
    disk.children.push_back(Item{QStringLiteral("disk2s1"), QStringLiteral("EFI")});
    disk.children.push_back(Item{QStringLiteral("disk2s2"), QStringLiteral("Data")});
    external.children.push_back(std::move(disk));
    Item internal{QStringLiteral("internal"), QStringLiteral("Internal"), {}, 0, 0, false};
    internal.children.push_back(Item{QStringLiteral("disk0"), QStringLiteral("SSD")});
    // The tree is kept in the fixture so that a test can change it and fill the model again.
    tree = {external, internal};
    model.setItems(tree);
    view.setModel(&model);
    view.resize(220, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // An invalid index stands for the root; with everything expanded, the children become rows
    // that can be clicked.
    view.expandItem({}, true);
    token = vc::NotificationCenter::defaultCenter().addObserver(
        NotificationName::outlineViewLeftMouseClicked, [this](const vc::Notification& n) {
          const int* row = n.get<int>(UserInfoKey::rowViewIndexKey);
          const QPointF* point = n.get<QPointF>(UserInfoKey::screenPointKey);
          // Both values arrive as pointers and have to be present before they are read; a failure
          // here leaves only the callback, not the test.
          ASSERT_TRUE(row && point);
          log.push_back("note " + std::to_string(*row));
          notedPoint = *point;
        });
    // The answer is looked up through `older`, so a test can switch it after the fixture is set
    // up.
    view.setSystemIsBeforeMacOS11([this] { return older; });
  }
  // The defaults are shared by the whole process, so an alert flag left on would carry over into
  // later tests.
  void TearDown() override { Defaults::standard().set(DefaultsKeys::isAlertShowing, false); }

  QPoint at(const QString& key) { return view.visualRect(model.indexOfKey(key)).center(); }
  QString selected() {
    // A negative row means that nothing is selected, and an empty key stands for that.
    int r = view.selectedRow();
    return r < 0 ? QString() : view.itemAtRow(r).data(ItemRole::Key).toString();
  }

  std::vector<Item> tree;
  vc::kit::ItemTreeModel model;
  vctest::ModelCheck check{&model};
  SideBarOutlineView view;
  std::vector<std::string> log;
  QPointF notedPoint;
  vc::ObserverToken token;
  bool older = false;
};

TEST_F(SideBar, ALeftClickSelectsThenTellsTheDelegateThenTheRows) {
  Recorder delegate(&log);
  view.setSideBarOutlineViewDelegate(&delegate);
  QPoint p = at(QStringLiteral("disk2s2"));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(selected(), QStringLiteral("disk2s2"));
  EXPECT_EQ(log, (std::vector<std::string>{"left", "note 3"}));
  // The notification carries the point in screen coordinates, so the viewport point has to be
  // mapped before the two are compared.
  EXPECT_EQ(notedPoint, QPointF(view.viewport()->mapToGlobal(p)));

  // Below the last row: row -1, still reported; the platform's outline
  // empties its selection there.
  log.clear();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 290));
  EXPECT_EQ(log, (std::vector<std::string>{"left", "note -1"}));
  EXPECT_EQ(selected(), QString());
}

TEST_F(SideBar, WithoutADelegateALeftClickIsStillPostedAndTheDelegateIsHeldWeakly) {
  auto delegate = std::make_unique<Recorder>(&log);
  view.setSideBarOutlineViewDelegate(delegate.get());
  // Destroying the delegate has to clear the view's reference to it; the click that follows then
  // logs the notification but no "left".
  delegate.reset();
  EXPECT_EQ(view.sideBarOutlineViewDelegate(), nullptr);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(QStringLiteral("disk0")));
  EXPECT_EQ(log, (std::vector<std::string>{"note 5"}));
}

TEST_F(SideBar, ARightClickGoesToTheDelegateWithItsRowAndSelectsNothing) {
  Recorder delegate(&log);
  view.setSideBarOutlineViewDelegate(&delegate);
  // Selects disk2 beforehand, so the last checks can tell an untouched selection from an empty
  // one.
  view.selectRow(1, false);
  QPoint p = at(QStringLiteral("disk0"));
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, p);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(20, 290));
  // A right click below the last row still reaches the delegate, with -1 as its row.
  EXPECT_EQ(log, (std::vector<std::string>{"right 5", "right -1"}));
  EXPECT_EQ(selected(), QStringLiteral("disk2"));
  EXPECT_EQ(delegate.lastPoint, QPointF(view.viewport()->mapToGlobal(QPoint(20, 290))));
}

TEST_F(SideBar, BeforeMacOS11ARightClickIsDroppedWhileAnAlertShows) {
  Recorder delegate(&log);
  view.setSideBarOutlineViewDelegate(&delegate);
  Defaults::standard().set(DefaultsKeys::isAlertShowing, true);
  older = true;
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at(QStringLiteral("disk0")));
  EXPECT_TRUE(log.empty());
  // The alert flag stays on and only the system answer changes, which shows that a click is
  // dropped only when both conditions hold.
  older = false;
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at(QStringLiteral("disk0")));
  EXPECT_EQ(log, (std::vector<std::string>{"right 5"}));

  EXPECT_TRUE(SideBarOutlineView::isBeforeMacOS11(QStringLiteral("10.15.7")));
  EXPECT_FALSE(SideBarOutlineView::isBeforeMacOS11(QStringLiteral("11.0")));
  // An empty version string counts as not older, so right clicks are not held back for it.
  EXPECT_FALSE(SideBarOutlineView::isBeforeMacOS11(QString()));
}

TEST_F(SideBar, KeysChangeNothing) {
  view.selectRow(1, false);
  view.setFocus();
  // Collapsed while it is selected, disk2 would open if the Right key took effect.
  view.collapse(model.indexOfKey(QStringLiteral("disk2")));
  // The list mixes arrows, Return, End and a letter, since item views can also move the selection
  // by typed text.
  for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return, Qt::Key_S, Qt::Key_End}) {
    QTest::keyClick(&view, Qt::Key(key));
  }
  EXPECT_EQ(selected(), QStringLiteral("disk2"));
  EXPECT_FALSE(view.isExpanded(model.indexOfKey(QStringLiteral("disk2"))));
}

TEST_F(SideBar, ARefillKeepsTheSelectedDeviceSelected) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(QStringLiteral("disk0")));
  // The new device goes in above disk0 and pushes it from row 5 to row 6, so a selection kept by
  // row number would end on another item.
  tree[0].children.insert(tree[0].children.begin(), Item{QStringLiteral("disk4"), QStringLiteral("New")});
  model.setItems(tree);
  // Expanded again, so that the row counted below includes the children.
  view.expandItem({}, true);
  EXPECT_EQ(selected(), QStringLiteral("disk0"));
  EXPECT_EQ(view.selectedRow(), 6);
}

}  // namespace
