/*
 * Drives ItemTreeModel alone and then through OutlineView and ListView, with real mouse events
 * sent to their viewports. The trees are built by hand, set on the model and later replaced whole,
 * which resets the views. The tests then check that the selection follows an item's key and not
 * its row number, and that selectionDidChange is emitted only when the selected item really
 * changes. Row numbers in the outline count just the rows shown, so the expected values depend on
 * what has been expanded.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/ItemTreeModel.h"
#include "Kit/ListView.h"
#include "Kit/OutlineView.h"
#include "uisupport/ModelCheck.h"

namespace {

using vc::kit::Item;
namespace ItemRole = vc::kit::ItemRole;
using vc::kit::ItemTreeModel;

// Payload carried in an item's value, to show that a caller's own type comes back whole through
// ItemRole::Value.
struct Disk {
  QString identifier;
  qint64 size = 0;
};

}  // namespace

// The macro specialises a Qt template and must stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(Disk)

namespace {

// Two groups, the first with two disks that have volumes.
std::vector<Item> devices(const QString& extraVolume = {}) {
  auto disk = [](QString key, QString title, qint64 size, std::vector<Item> volumes) {
    // The last number is the row height, which the model hands out under ItemRole::Height; disks
    // get 40, volumes 28 and groups 20.
    Item i{key, title, QVariant::fromValue(Disk{key, size}), 1, 40};
    i.children = std::move(volumes);
    return i;
  };
  auto volume = [](QString key) { return Item{key, key, {}, 2, 28}; };
  // The closing false makes a group row unselectable; the model then leaves Qt::ItemIsSelectable
  // out of its flags.
  Item external{QStringLiteral("external"), QStringLiteral("External"), {}, 0, 20, false};
  std::vector<Item> disk2Volumes{volume(QStringLiteral("disk2s1")), volume(QStringLiteral("disk2s2"))};
  // The extra volume goes in front of the others, so everything below it moves down one row.
  if (!extraVolume.isEmpty()) disk2Volumes.insert(disk2Volumes.begin(), volume(extraVolume));
  external.children.push_back(disk(QStringLiteral("disk2"), QStringLiteral("Stick"), 32, std::move(disk2Volumes)));
  external.children.push_back(disk(QStringLiteral("disk3"), QStringLiteral("Card"), 8, {volume(QStringLiteral("disk3s1"))}));
  Item internal{QStringLiteral("internal"), QStringLiteral("Internal"), {}, 0, 20, false};
  internal.children.push_back(disk(QStringLiteral("disk0"), QStringLiteral("SSD"), 500, {}));
  std::vector<Item> top;
  top.push_back(std::move(external));
  top.push_back(std::move(internal));
  return top;
}

TEST(ItemTreeModel, PassesTheModelTesterThroughResetsAndGivesTypedValues) {
  ItemTreeModel model;
  // Attached before the first setItems, so that it watches the filling, the emptying and the
  // refilling.
  vctest::ModelCheck check(&model);
  model.setItems(devices());
  model.setItems({});
  model.setItems(devices(QStringLiteral("disk2s9")));

  QModelIndex disk2 = model.indexOfKey(QStringLiteral("disk2"));
  ASSERT_TRUE(disk2.isValid());
  EXPECT_EQ(disk2.parent(), model.indexOfKey(QStringLiteral("external")));
  // disk2s9 in front of disk2s1 and disk2s2 makes three.
  EXPECT_EQ(model.rowCount(disk2), 3);
  Disk d = disk2.data(ItemRole::Value).value<Disk>();
  EXPECT_EQ(d.size, 32);
  EXPECT_EQ(disk2.data(ItemRole::Height).toInt(), 40);
  EXPECT_FALSE(model.flags(model.indexOfKey(QStringLiteral("internal"))) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model.indexOfKey(QStringLiteral("nothing")).isValid());
}

class OutlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setItems(devices());
    view.setModel(&model);
    view.resize(240, 400);
    view.show();
    // The tests click at row rectangles, so the window must be on screen first. A fatal failure
    // here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The invalid index stands for the root. With true all levels below open; with false only the
    // top one does.
    view.expandItem({}, true);
  }
  QPoint centreOf(const QString& key) { return view.visualRect(model.indexOfKey(key)).center(); }
  // Gives the selection as a key, which stays comparable when rows shift, or an empty string when
  // no row is selected.
  QString selectedKey() {
    int row = view.selectedRow();
    return row < 0 ? QString() : view.itemAtRow(row).data(ItemRole::Key).toString();
  }

  // Declared before the view, so the view is destroyed first and never outlives its model.
  ItemTreeModel model;
  vc::kit::OutlineView view;
};

TEST_F(OutlineFixture, NumbersTheRowsShownAndExpandsOnRequest) {
  // external, disk2, s1, s2, disk3, s1, internal, disk0
  EXPECT_EQ(view.numberOfRows(), 8);
  // Rows count from 0: external is 0, disk2 is 1, its volumes are 2 and 3, which puts disk3 at 4.
  EXPECT_EQ(view.rowForItem(model.indexOfKey(QStringLiteral("disk3"))), 4);
  view.collapseAll();
  EXPECT_EQ(view.numberOfRows(), 2);
  view.expandItem({}, false);
  // Two groups and their three disks; the volumes stay hidden because the disks are still closed.
  EXPECT_EQ(view.numberOfRows(), 5);
  // The item exists in the model, but its parent is closed, so it has no row.
  EXPECT_EQ(view.rowForItem(model.indexOfKey(QStringLiteral("disk2s1"))), -1);
  view.expandItem(model.indexOfKey(QStringLiteral("disk2")), false);
  EXPECT_EQ(view.numberOfRows(), 7);
  // At their items' heights the seven rows take 2 x 20 + 3 x 40 + 2 x 28 = 216, so a point at 399
  // lies below the last one.
  EXPECT_EQ(view.rowAt(QPoint(10, 399)), -1);
}

TEST_F(OutlineFixture, AClickSelectsAndAReloadKeepsTheSameItemSelectedWithoutReportingAChange) {
  QSignalSpy changes(&view, &vc::kit::OutlineView::selectionDidChange);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("disk3")));
  EXPECT_EQ(selectedKey(), QStringLiteral("disk3"));
  EXPECT_EQ(changes.count(), 1);

  // The new tree has a volume more above disk3, so disk3 moves down a row.
  model.setItems(devices(QStringLiteral("disk2s0")));
  // The row number expected below counts every volume, so the whole new tree has to be open.
  view.expandItem({}, true);
  EXPECT_EQ(selectedKey(), QStringLiteral("disk3"));
  // external 0, disk2 1, its three volumes 2 to 4, then disk3 at 5; it was at 4 before the reload.
  EXPECT_EQ(view.selectedRow(), 5);
  EXPECT_EQ(changes.count(), 1);

  // Selecting the row that is already selected reports nothing either.
  view.selectRow(5, true);
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(OutlineFixture, AReloadWithoutTheSelectedItemClearsTheSelectionAndSaysSo) {
  // Selected before the spy exists, so the spy counts only what the reload causes.
  view.selectRow(view.rowForItem(model.indexOfKey(QStringLiteral("disk2s2"))), false);
  QSignalSpy changes(&view, &vc::kit::OutlineView::selectionDidChange);
  std::vector<Item> fewer = devices();
  fewer[0].children[0].children.pop_back();  // disk2s2 is gone
  model.setItems(std::move(fewer));
  EXPECT_EQ(view.selectedRow(), -1);
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(OutlineFixture, RightAndMiddlePressesChangeNoSelection) {
  view.selectRow(view.rowForItem(model.indexOfKey(QStringLiteral("disk0"))), false);
  QSignalSpy changes(&view, &vc::kit::OutlineView::selectionDidChange);
  for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mouseClick(view.viewport(), b, {}, centreOf(QStringLiteral("disk2")));
    // Qt delivers a double click to a handler of its own, so filtering plain presses alone would
    // not be enough.
    QTest::mouseDClick(view.viewport(), b, {}, centreOf(QStringLiteral("disk3")));
  }
  EXPECT_EQ(selectedKey(), QStringLiteral("disk0"));
  EXPECT_EQ(changes.count(), 0);
  // A right press followed by a left release elsewhere still selects nothing new.
  QTest::mousePress(view.viewport(), Qt::RightButton, {}, centreOf(QStringLiteral("disk2")));
  QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, centreOf(QStringLiteral("disk2")));
  EXPECT_EQ(selectedKey(), QStringLiteral("disk0"));
}

TEST_F(OutlineFixture, GroupRowsCannotBeSelectedByAClick) {
  // Row 1 is disk2, just under its group, and the click on the other group must leave it selected.
  view.selectRow(1, false);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(QStringLiteral("internal")));
  EXPECT_EQ(selectedKey(), QStringLiteral("disk2"));
}

TEST(ListView, KeepsItsSelectionByKeyAcrossAResetAndIgnoresRightPresses) {
  ItemTreeModel model;
  vctest::ModelCheck check(&model);
  auto rows = [](QStringList keys) {
    std::vector<Item> items;
    // The key serves as the title too, and the remaining fields keep their defaults.
    for (const QString& k : keys) items.push_back(Item{k, k});
    return items;
  };
  model.setItems(rows({"a", "b", "c"}));
  vc::kit::ListView view;
  view.setModel(&model);
  view.resize(200, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());
  EXPECT_EQ(view.selectedRow(), 1);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.visualRect(model.index(2, 0)).center());
  EXPECT_EQ(view.selectedRow(), 1);
  model.setItems(rows({"z", "a", "c", "b"}));
  // "b" was clicked at row 1 and stands last in the new list, at row 3.
  EXPECT_EQ(view.selectedRow(), 3);
  // Holds as long as four rows of default height end above 190 in a view 200 high.
  EXPECT_EQ(view.rowAt(QPoint(5, 190)), -1);
}

}  // namespace
