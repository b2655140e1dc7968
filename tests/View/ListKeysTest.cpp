/*
 * Sends arrow keys, paging keys and mouse clicks to a table view and a collection view and checks
 * which of them move the selection. Both tests build on one template that fills a model, attaches
 * it, shows the view and gives it the focus.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/ItemTreeModel.h"
#include "uisupport/ModelCheck.h"
#include "View/QxzCollectionView.h"
#include "View/QxzTableView.h"

namespace {

using vc::kit::Item;

std::vector<Item> rows(int n) {
  std::vector<Item> items;
  for (int i = 0; i < n; ++i) items.push_back(Item{QString::number(i), QStringLiteral("Row %1").arg(i)});
  return items;
}

// The model is declared first, so it is destroyed last, after the checker and the view that point
// to it.
template <class View>
struct Shown {
  vc::kit::ItemTreeModel model;
  vctest::ModelCheck check{&model};
  View view;
  explicit Shown(int n) {
    model.setItems(rows(n));
    view.setModel(&model);
    view.resize(200, 120);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
  }
};

TEST(QxzTableView, UpAndDownArrowsLeaveTheSelectionWhileOtherKeysKeepTheirEffect) {
  Shown<QxzTableView> s(30);
  s.view.selectRow(3, false);
  // Row 3 has neighbours on both sides, so an arrow that took effect would show in either
  // direction.
  for (int key : {Qt::Key_Down, Qt::Key_Up}) {
    QTest::keyClick(&s.view, Qt::Key(key));
    EXPECT_EQ(s.view.selectedRow(), 3);
  }
  QTest::keyClick(&s.view, Qt::Key_End);
  EXPECT_EQ(s.view.selectedRow(), 29);
  QTest::keyClick(&s.view, Qt::Key_Home);
  EXPECT_EQ(s.view.selectedRow(), 0);
  QTest::keyClick(&s.view, Qt::Key_PageDown);
  // How far a page reaches depends on the row height, so only movement away from row 0 is checked.
  EXPECT_GT(s.view.selectedRow(), 0);
}

TEST(QxzCollectionView, ArrowKeysLeaveTheSelectionAndTheMouseStillSelects) {
  Shown<QxzCollectionView> s(12);
  s.view.selectRow(5, false);
  for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) {
    QTest::keyClick(&s.view, Qt::Key(key));
    EXPECT_EQ(s.view.selectedRow(), 5);
  }
  QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, s.view.visualRect(s.model.index(2, 0)).center());
  EXPECT_EQ(s.view.selectedRow(), 2);
}

}  // namespace
