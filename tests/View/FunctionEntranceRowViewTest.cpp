/*
 * Checks a row with a title and an action button whose look changes when the pointer enters the
 * row. At rest an outlined label covers the button; entering hides that label and uncovers the
 * blue button beneath. The fixture builds the row from its nib on a page, and the tests read
 * geometry, pixels and callbacks after each change.
 */
#include <gtest/gtest.h>

#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "View/FunctionEntranceRowView.h"
#include "uisupport/Pixels.h"

namespace {

namespace Simulate = vc::kit::Simulate;
using vctest::colorAt;
using vctest::renderWidget;

struct Row {
  QWidget page;
  // The smart pointer gives up the row here and the constructor makes it a child of the page,
  // which then deletes it.
  FunctionEntranceRowView* row = vc::kit::createFromNib<FunctionEntranceRowView>().release();
  Row() {
    row->setParent(&page);
    row->setGeometry(0, 0, 560, FunctionEntranceRowView::kRowHeight);
    row->titleLabel()->setTextWithEllipsis(QStringLiteral("Clone OS to an external hard drive"));
    row->setButtonTitle(QStringLiteral("Clone"));
    page.resize(560, 100);
    page.show();
  }
  QRect button() const { return row->clickButton()->geometry(); }
  QString at(QPoint p) { return colorAt(renderWidget(*row), p); }
};

TEST(FunctionEntranceRowView, AtRestAWhiteOutlinedButtonUnderThePointerTheBluePrimaryOne) {
  Row r;
  // 12 points in from the button's left edge, at mid height, hits the fill without touching the
  // outline or the title.
  QPoint inButton(r.button().left() + 12, r.button().center().y());  // beside the title
  QPoint rowCorner(1, 1);
  EXPECT_EQ(r.at(inButton), "#FFFFFF");
  EXPECT_EQ(r.at(r.button().topLeft() + QPoint(1, 16)), "#FFFFFF") << "no blue beside the outline label";
  // At rest the row paints no background of its own, so its pixels are transparent; the tint at
  // (30, 4) appears only while the pointer is inside.
  EXPECT_EQ(renderWidget(*r.row).pixelColor(rowCorner).alpha(), 0);
  EXPECT_FALSE(r.row->topLabel()->isHidden());

  Simulate::enter(r.row);
  EXPECT_TRUE(r.row->topLabel()->isHidden());
  EXPECT_EQ(r.at(inButton), "#057AFF");
  EXPECT_EQ(r.at(QPoint(30, 4)), "#F0F6F7");
  EXPECT_EQ(renderWidget(*r.row).pixelColor(0, 0).alpha(), 0) << "rounded corners under the pointer";

  Simulate::leave(r.row);
  EXPECT_FALSE(r.row->topLabel()->isHidden());
  EXPECT_EQ(renderWidget(*r.row).pixelColor(30, 4).alpha(), 0);
  EXPECT_EQ(r.at(inButton), "#FFFFFF");
}

TEST(FunctionEntranceRowView, TheOutlineLabelIsInsetByTheOutlineAndOnePoint) {
  Row r;
  // The inset on each side is the outline width plus 1: 2 for the 1-point outline, and 4 once the
  // width is 3. Top and bottom are not inset.
  EXPECT_EQ(r.row->topLabel()->geometry(), r.button().adjusted(2, 0, -2, 0));
  r.row->setBorderWidth(3);
  EXPECT_EQ(r.row->topLabel()->geometry(), r.button().adjusted(4, 0, -4, 0));
  QImage image = renderWidget(*r.row);
  QPoint top(r.button().center().x(), r.button().top());
  // With a width of 3, rows 0 to 2 from the button's top belong to the outline and row 3 is the
  // first white one.
  for (int dy = 0; dy < 3; ++dy) EXPECT_NE(colorAt(image, top + QPoint(0, dy)), "#FFFFFF") << dy;
  EXPECT_EQ(colorAt(image, top + QPoint(0, 3)), "#FFFFFF");
  EXPECT_EQ(r.row->topLabel()->text(), "Clone");
}

TEST(FunctionEntranceRowView, ABitLockerRowShowsItsUnlockButtonAndMovesTheTextsEdge) {
  Row r;
  EXPECT_TRUE(r.row->unlockButton()->isHidden());
  // QRect::right() is the last column inside, left + width - 1, so 1 is added to get the true
  // edge. The title ends 10 points before the button.
  EXPECT_EQ(r.row->titleLabel()->geometry().right() + 1, r.button().left() - 10);
  r.row->setIsBitLockerItem(true);
  EXPECT_FALSE(r.row->unlockButton()->isHidden());
  // The constant is negative because it is measured back from the button's left edge. Going from
  // 10 to 66 points makes room for the unlock button between text and action button.
  EXPECT_EQ(r.row->titleLabelRightConstant(), -66);
  EXPECT_EQ(r.row->titleLabel()->geometry().right() + 1, r.button().left() - 66);
  EXPECT_LT(r.row->unlockButton()->geometry().right(), r.button().left());
  r.row->setIsBitLockerItem(false);
  EXPECT_TRUE(r.row->unlockButton()->isHidden());
}

TEST(FunctionEntranceRowView, ClicksReachTheOwnersCallbacks) {
  Row r;
  int actions = 0, unlocks = 0;
  Simulate::click(r.row->clickButton());  // no callback yet: nothing
  r.row->buttonOnClick = [&] { ++actions; };
  r.row->unlockButtonClick = [&] { ++unlocks; };
  r.row->setIsBitLockerItem(true);
  Simulate::click(r.row->clickButton());
  // Separate counters show that each button calls its own callback and not the other's.
  Simulate::click(r.row->unlockButton());
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(unlocks, 1);

  r.row->clickButton()->setEnabled(false);  // an owner's busy state ...
  Simulate::click(r.row->clickButton());
  EXPECT_EQ(actions, 1);
  // Setting the title restyles the row, which enables the button again, so an owner that needs it
  // disabled must disable it after changing the title.
  r.row->setButtonTitle(QStringLiteral("Clone again"));  // ... lasts until the row is restyled
  EXPECT_TRUE(r.row->clickButton()->isEnabled());
  Simulate::click(r.row->clickButton());
  EXPECT_EQ(actions, 2);
}

TEST(FunctionEntranceRowView, AnEmptyButtonTitleDrawsTheButtonsWithoutText) {
  Row r;
  r.row->setButtonTitle(QString());
  EXPECT_EQ(r.row->topLabel()->text(), "");
  EXPECT_EQ(r.row->clickButton()->customTitle(), QString());
  // The centre is where a title would be drawn, so plain white there means no text was painted.
  EXPECT_EQ(r.at(r.button().center()), "#FFFFFF");
}

}  // namespace
