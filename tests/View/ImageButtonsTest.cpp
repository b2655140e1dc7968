// The image buttons whose face follows the pointer: HoverButton,
// HoverImageView, BuyButton and SelectPackageButton.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/Simulate.h"
#include "View/BuyButton.h"
#include "View/HoverButton.h"
#include "View/HoverImageView.h"
#include "View/SelectPackageButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;

QImage swatch(Qt::GlobalColor c) {
  QImage i(40, 20, QImage::Format_ARGB32_Premultiplied);
  i.fill(c);
  return i;
}
const QImage kNormal = swatch(Qt::red), kHover = swatch(Qt::green), kPressed = swatch(Qt::blue),
             kDisabled = swatch(Qt::gray);

TEST(HoverButton, FollowsThePointerAndSendsOneActionPerSingleClick) {
  HoverButton b(kNormal, kHover, kPressed);
  b.resize(40, 20);
  QSignalSpy action(&b, &HoverButton::clicked);
  EXPECT_EQ(b.image(), kNormal);
  Simulate::enter(&b);
  EXPECT_EQ(b.image(), kHover);
  Simulate::press(&b);
  EXPECT_EQ(b.image(), kPressed);
  Simulate::release(&b, QPoint(-30, -30));  // outside
  EXPECT_EQ(b.image(), kNormal);
  EXPECT_EQ(action.count(), 1);
  Simulate::clicks(&b, 2);
  EXPECT_EQ(action.count(), 2);

  // A new image shows nothing new until the next event picks it.
  b.defaultImage = kDisabled;
  EXPECT_EQ(b.image(), kNormal);
  b.hoverImage = {};
  Simulate::enter(&b);
  EXPECT_EQ(b.image(), kNormal);
  Simulate::leave(&b);
  EXPECT_EQ(b.image(), kDisabled);

  b.setEnabled(false);
  Simulate::click(&b);
  EXPECT_EQ(action.count(), 2);
}

TEST(HoverImageView, PicksItsImageByRuleAndIgnoresThePointerWhileDisabled) {
  HoverImageView v;
  v.resize(20, 20);
  EXPECT_TRUE(v.image().isNull());
  v.setDefaultImage(kNormal);
  EXPECT_EQ(v.image(), kNormal);
  v.setHoverImage(kHover);
  v.setPressedImage(kPressed);
  Simulate::enter(&v);
  EXPECT_TRUE(v.isHovering());
  EXPECT_EQ(v.image(), kHover);
  Simulate::press(&v);
  EXPECT_EQ(v.image(), kPressed);
  Simulate::release(&v);
  EXPECT_EQ(v.image(), kHover);

  // Disabled while hovered: the hover image stays, and leaving changes nothing.
  v.setDisabledImage(kDisabled);
  v.setIsEnable(false);
  EXPECT_EQ(v.image(), kHover);
  Simulate::leave(&v);
  Simulate::press(&v);
  EXPECT_EQ(v.image(), kHover);
  v.setIsEnable(true);
  Simulate::leave(&v);
  EXPECT_EQ(v.image(), kNormal);
  v.setIsEnable(false);
  EXPECT_EQ(v.image(), kDisabled);

  // Without a disabled image a disabled view keeps what it showed.
  HoverImageView plain;
  plain.setDefaultImage(kNormal);
  plain.setIsEnable(false);
  EXPECT_EQ(plain.image(), kNormal);
  Simulate::enter(&plain);
  EXPECT_FALSE(plain.isHovering());
}

// The state cycle both state buttons share.
template <class B>
void cyclesThroughItsStates(B& b, int expectedDoubleClickActions) {
  b.resize(40, 20);
  b.awakeFromNib();
  QSignalSpy action(&b, &B::clicked);
  struct Step {
    std::function<void()> event;
    QImage face;
    int actions;
  };
  const Step steps[] = {
      {[&] { Simulate::enter(&b); }, kHover, 0},
      {[&] { Simulate::press(&b); }, kPressed, 0},
      {[&] { Simulate::release(&b); }, kNormal, 1},  // back to normal, not hover
      {[&] { Simulate::leave(&b); }, kNormal, 1},
      {[&] { Simulate::press(&b); }, kPressed, 1},
      {[&] { Simulate::release(&b, QPoint(200, 200)); }, kNormal, 2},  // released outside
      {[&] { b.setEnabled(false); }, kNormal, 2},  // no change until the pointer moves
      {[&] { Simulate::enter(&b); }, kDisabled, 2},
      {[&] { Simulate::click(&b); }, kDisabled, 2},  // disabled: no action
      {[&] { b.setEnabled(true); }, kDisabled, 2},
      {[&] { Simulate::leave(&b); }, kNormal, 2},
      {[&] { Simulate::clicks(&b, 2); }, kNormal, 2 + expectedDoubleClickActions},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.event();
    EXPECT_EQ(b.image(), s.face) << "step " << i;
    EXPECT_EQ(action.count(), s.actions) << "step " << i;
    ++i;
  }
}

TEST(BuyButton, CyclesThroughItsStateImagesAndIgnoresTheSecondClickOfADoubleClick) {
  BuyButton b(kNormal, kHover, kPressed, kDisabled);
  cyclesThroughItsStates(b, 1);

  // The second press of a double click does not show the pressed image.
  Simulate::clicks(&b, 1);
  Simulate::press(&b);  // far apart from the last: a count of 1
  EXPECT_EQ(b.image(), kPressed);
  Simulate::release(&b);
}

TEST(BuyButton, TakesItsTitleColourAtWakeUpOnly) {
  BuyButton b(kNormal, kHover, kPressed, kDisabled);
  b.normalTitleColor = QColor(Qt::white);
  b.disabledTitleColor = QColor(Qt::darkGray);
  b.setEnabled(false);
  b.awakeFromNib();
  EXPECT_EQ(b.textColor(), QColor(Qt::darkGray));
  EXPECT_EQ(b.image(), kDisabled);
  b.setEnabled(true);
  EXPECT_EQ(b.textColor(), QColor(Qt::darkGray));
}

TEST(SelectPackageButton, CyclesThroughItsStateImagesAndFollowsTheEnabledStateAtOnce) {
  SelectPackageButton b(kNormal, kHover, kPressed, kDisabled);
  b.setImage(kNormal);
  cyclesThroughItsStates(b, 1);

  EXPECT_EQ(b.textColor(), QColor(QStringLiteral("#057AFF")));
  b.setEnabled(false);
  EXPECT_EQ(b.textColor(), QColor(QStringLiteral("#999999")));
  b.disabledTitleColor = QColor(QStringLiteral("#B4D7FF"));
  EXPECT_EQ(b.textColor(), QColor(QStringLiteral("#999999")));  // until the state is set again
  b.setEnabled(false);
  EXPECT_EQ(b.textColor(), QColor(QStringLiteral("#B4D7FF")));
}

TEST(SelectPackageButton, PutsTheTitleAfterTheIconCentredVertically) {
  // leftMargin 10, a 20-point icon and spacing 4: the title starts at 34.
  auto at = SelectPackageButton::place(32, 10, 4, QSizeF(20, 20), QSizeF(60, 16));
  EXPECT_EQ(at.icon, QPointF(10, 6));
  EXPECT_EQ(at.title, QPointF(34, 8));
  EXPECT_EQ(SelectPackageButton::place(32, 10, 4, QSizeF(20, 20), QSizeF(60, 22)).title.y(), 5);
}

}  // namespace
