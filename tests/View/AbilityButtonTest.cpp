/*
 * Checks AbilityButton: where its title sits, how its state colours the background, how a long
 * title is cut, and how it reacts to clicks. The fixture configures and wakes the button in the
 * order its owner must follow, then shows it. The tests then draw it with grab and look at pixels
 * or at the inner text field, which drawing refills and moves.
 */
#include "View/AbilityButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Extension/FontExtension.h"
#include "Kit/Simulate.h"

namespace {

TEST(AbilityButton, PlacesItsTitleAfterTheImageByTheDesignWidth) {
  // The main window's values: 36 points in, 214 wide.
  EXPECT_EQ(AbilityButton::titleFrame(8, 20, 8, 36), QRectF(36, 0, 214, 36));
  // A 30-point image moves the title to 46 and narrows it to 204.
  EXPECT_EQ(AbilityButton::titleFrame(8, 30, 8, 40), QRectF(46, 0, 204, 40));
}

class Ability : public ::testing::Test {
 protected:
  void SetUp() override {
    b.imageName = QStringLiteral("icon_leftbar_clone_normal");
    b.imageSize = QSize(30, 30);
    b.titleFont = sfProFont(13);
    b.titleColor = QColor(0x1D, 0x1D, 0x1F);
    b.setNormalBackgroundColor(QColor(0xE9, 0xF7, 0xF7));
    b.setHighlightBackgroundColor(QColor(0xD6, 0xEB, 0xEA));
    b.setCustomTitle(QStringLiteral("Clone"));
    b.setLeftSpace(8);
    b.setBetweenSpace(8);
    b.resize(300, 40);
    // Comes after the properties are set, because the title font is taken over only here.
    b.awakeFromNib();
    // Taken before the first drawing, when the title still stands at 36 as for a 20-point image;
    // drawing moves it to 46 for the real width of 30.
    beforeDrawing = b.textfield()->geometry();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  }
  // Grabbing renders the button anew, so each call also runs its drawing code.
  QColor at(QPoint p) { return b.grab().toImage().pixelColor(p); }
  AbilityButton b;
  QRect beforeDrawing;
};

TEST_F(Ability, DrawsItsStateAsTheBackgroundAndItsTitleBesideTheImage) {
  EXPECT_EQ(beforeDrawing, QRect(36, 0, 214, 40));
  // The point lies to the right of the title, which ends at 250, so only the background shows
  // there.
  EXPECT_EQ(at(QPoint(290, 2)), QColor(0xE9, 0xF7, 0xF7));
  b.setState(true);
  EXPECT_EQ(at(QPoint(290, 2)), QColor(0xD6, 0xEB, 0xEA));
  EXPECT_EQ(at(QPoint(1, 38)), QColor(0xD6, 0xEB, 0xEA));
  EXPECT_EQ(b.textfield()->geometry(), QRect(46, 0, 204, 40));
  EXPECT_EQ(b.textfield()->text(), QStringLiteral("Clone"));
}

TEST_F(Ability, CutsALongTitleKeepsItWholeInTheToolTipAndTakesTheFontAtWakeUpOnly) {
  QString longTitle = QStringLiteral("Make a bootable macOS installer on a USB drive of your choice");
  b.setCustomTitle(longTitle);
  EXPECT_EQ(b.toolTip(), longTitle);
  // The cut happens while drawing; until then the field need not hold the shortened text.
  b.grab();
  EXPECT_TRUE(b.textfield()->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(b.textfield()->toolTip(), longTitle);
  QFont before = b.textfield()->font();
  b.titleFont = sfProFont(20);
  b.grab();
  EXPECT_EQ(b.textfield()->font(), before);
}

TEST_F(Ability, ClicksLikeAPushButtonUnlessDisabled) {
  QSignalSpy clicked(&b, &AbilityButton::clicked);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_FALSE(b.state());  // the owner sets the state
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace

namespace {

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the button, so counting does not suppress the
    // painting.
    return false;
  }
};

TEST_F(Ability, ALongTitleSettlesWithoutRepaintingForEver) {
  // Refilling the field on each drawing repaints the field, and with it the
  // button beneath; an unchanged title must not be refilled.
  b.setCustomTitle(QStringLiteral("Make a bootable macOS installer on a USB drive of your choice"));
  PaintCounter counter;
  b.installEventFilter(&counter);
  // Lets the first repaints caused by the new title run out before the count starts again from
  // zero.
  QTest::qWait(100);
  counter.paints = 0;
  QTest::qWait(200);
  EXPECT_EQ(counter.paints, 0);
  // Shows that the title was really drawn and cut, so the zero above does not come from a button
  // that never painted.
  EXPECT_TRUE(b.textfield()->text().endsWith(QChar(0x2026)));
}

}  // namespace
