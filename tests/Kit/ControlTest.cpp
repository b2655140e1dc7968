#include "Kit/Control.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include "Kit/Simulate.h"
#include "Kit/View.h"

namespace {

using namespace vc::kit;

// A control that records what reached it and the click counts of its releases.
class Probe : public Control<QWidget> {
 public:
  using Control::Control;
  std::vector<int> releases;
  int presses = 0, entered = 0, left = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    clickCounter().press(*e);
  }
  void mouseReleaseEvent(QMouseEvent*) override { releases.push_back(clickCounter().count()); }
  void enterEvent(QEnterEvent*) override { ++entered; }
  void leaveEvent(QEvent*) override { ++left; }
};

class Under : public View {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(Control, CountsSingleDoubleAndTripleClicksFromPressTimes) {
  Probe p;
  p.resize(40, 20);
  Simulate::clicks(&p, 1);
  Simulate::clicks(&p, 2);
  Simulate::clicks(&p, 3);
  EXPECT_EQ(p.releases, (std::vector<int>{1, 1, 2, 1, 2, 3}));
  EXPECT_EQ(p.presses, 6);  // Qt's double-click event counts as a press
}

TEST(Control, ADisabledControlStillTakesItsEventsAndKeepsThemFromTheViewBeneath) {
  Under under;
  under.resize(100, 100);
  auto* p = new Probe(&under);
  p->setGeometry(10, 10, 40, 20);
  under.show();
  p->setEnabled(false);
  EXPECT_FALSE(p->isEnabled());
  EXPECT_TRUE(p->QWidget::isEnabled());
  Simulate::enter(p);
  Simulate::click(p);
  Simulate::leave(p);
  EXPECT_EQ(p->presses, 1);
  EXPECT_EQ(p->entered, 1);
  EXPECT_EQ(p->left, 1);
  EXPECT_EQ(under.presses, 0);

  // What Qt would do with its own flag: the press falls through.
  p->QWidget::setEnabled(false);
  Simulate::press(p);
  EXPECT_EQ(p->presses, 1);
  EXPECT_EQ(under.presses, 1);
}

}  // namespace
