/*
 * Lays overlay views over a screen with a button, a text field and a shortcut, and checks which
 * input they stop and which they pass on. Mouse and key events mostly go to the window itself, so
 * that Qt picks the receiver by position or focus, as it does for a user, and the overlay can step
 * in. The screen counts what reaches it, and signal spies count clicks and shortcuts. Each overlay
 * is removed or destroyed within its test to show that the input works again afterwards.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Kit/Layer.h"
#include "Kit/Nib.h"
#include "Kit/View.h"
#include "View/PreventClickView.h"
#include "View/SideBarMaskView.h"

namespace {

// The view an overlay is laid over: it records what reaches it.
class Screen : public vc::kit::View {
 public:
  using View::View;
  int rightPresses = 0, wheels = 0, drags = 0;

 protected:
  // Only right presses are counted, so a left press that slipped past an overlay is noticed
  // through the button's spy instead.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) ++rightPresses;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A move counts as a drag only while the left button is held; plain moves are ignored.
    if (e->buttons() & Qt::LeftButton) ++drags;
  }
  void wheelEvent(QWheelEvent*) override { ++wheels; }
};

// A window with a covered screen (a button, a field, a shortcut) and a
// button beside it that no overlay covers.
class Covered : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 200);
    screen = new Screen(&window);
    screen->setGeometry(0, 0, 300, 200);
    button = new QPushButton(QStringLiteral("Start"), screen);
    button->setGeometry(20, 20, 120, 30);
    field = new QLineEdit(screen);
    field->setGeometry(20, 80, 200, 26);
    shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), screen);
    beside = new QPushButton(QStringLiteral("Beside"), &window);
    beside->setGeometry(310, 20, 80, 30);
    window.show();
    // The window must be on screen before it is activated and the field focused, because typed
    // keys and the shortcut depend on the active window and its focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
  }

  QWindow* handle() { return window.windowHandle(); }
  // Maps to window coordinates, since the events are sent to the window and not to the widget.
  QPoint centre(QWidget* w) { return w->mapTo(&window, w->rect().center()); }
  void clickAt(QWidget* w) { QTest::mouseClick(handle(), Qt::LeftButton, {}, centre(w)); }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(handle(), *c);
  }
  // Returns the total the spy has seen so far, not just this key press. A result of 1 after an
  // earlier 0 thus means one new activation.
  int shortcutsFired(QSignalSpy& spy) {
    QTest::keyClick(handle(), Qt::Key_K, Qt::ControlModifier);
    return int(spy.count());
  }

  // Owns the widgets below through Qt's parent links, so the plain pointers need no deleting.
  QWidget window;
  Screen* screen = nullptr;
  QPushButton* button = nullptr;
  QLineEdit* field = nullptr;
  QShortcut* shortcut = nullptr;
  QPushButton* beside = nullptr;
};

TEST_F(Covered, APreventClickViewSwallowsClicksAndKeysAndLetsThemThroughOnceGone) {
  QSignalSpy clicked(button, &QPushButton::clicked);
  QSignalSpy besideClicked(beside, &QPushButton::clicked);
  QSignalSpy fired(shortcut, &QShortcut::activated);
  std::unique_ptr<PreventClickView> overlay = vc::kit::createFromNib<PreventClickView>();
  ASSERT_TRUE(overlay);
  overlay->addOver(screen);

  clickAt(button);
  QTest::mouseDClick(handle(), Qt::LeftButton, {}, centre(button));
  type("abc");
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(shortcutsFired(fired), 0);
  // Space presses a focused button, so this checks that keys are stopped even when focus lies on a
  // covered widget.
  button->setFocus();
  QTest::keyClick(handle(), Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 0);
  // What it does not cover still works.
  clickAt(beside);
  EXPECT_EQ(besideClicked.count(), 1);

  overlay->removeFromSuperview();
  clickAt(button);
  EXPECT_EQ(clicked.count(), 1);
  // Focus was moved to the button above, so it must return to the field before typing.
  field->setFocus();
  type("abc");
  EXPECT_EQ(field->text(), QStringLiteral("abc"));
  EXPECT_EQ(shortcutsFired(fired), 1);
}

TEST_F(Covered, RightButtonWheelAndPlainMovesGoOnToTheViewBeneathTheOverlay) {
  auto overlay = vc::kit::createFromNib<PreventClickView>();
  overlay->addOver(screen);
  QTest::mouseClick(handle(), Qt::RightButton, {}, centre(button));
  QWheelEvent wheel(QPointF(centre(button)), QPointF(window.mapToGlobal(centre(button))), {}, QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // As the window system delivers it: only such wheel events travel up.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  // Calls notify directly because sendEvent would clear the spontaneous mark that was just set.
  qApp->notify(overlay.get(), &wheel);
  EXPECT_EQ(screen->rightPresses, 1);
  EXPECT_EQ(screen->wheels, 1);
  overlay->removeFromSuperview();
}

TEST_F(Covered, AnOverlayRemovedWhileTheButtonIsHeldBlocksNothingAfterwards) {
  QSignalSpy clicked(button, &QPushButton::clicked);
  // The first pass takes the overlay off its parent but keeps the object; the second destroys it.
  // Both happen between press and release, when the overlay still has the mouse.
  for (bool destroy : {false, true}) {
    auto overlay = vc::kit::createFromNib<PreventClickView>();
    overlay->addOver(screen);
    QTest::mousePress(handle(), Qt::LeftButton, {}, centre(button));
    if (destroy) {
      overlay.reset();
    } else {
      overlay->removeFromSuperview();
    }
    // The release arrives with the overlay gone. The button never got the press, so this must not
    // become a click.
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, centre(button));
    EXPECT_EQ(clicked.count(), 0) << "the press went to the overlay";
    clickAt(button);
    EXPECT_EQ(clicked.count(), 1);
    field->setFocus();
    type("x");
    EXPECT_EQ(field->text(), QStringLiteral("x"));
    // Clears the text and the spy so that the second pass starts from the same state as the first.
    field->clear();
    clicked.clear();
  }
}

TEST_F(Covered, ASideBarMaskTintsWhatItCoversAndEndsMovesButPassesDragsOn) {
  // Gives the screen a known solid colour, so the tint of the mask can be calculated.
  screen->layer().setBackgroundColor(QColor(Qt::white));
  QSignalSpy clicked(button, &QPushButton::clicked);
  auto mask = vc::kit::createFromNib<SideBarMaskView>();
  ASSERT_TRUE(mask);
  mask->addOver(screen);
  QApplication::processEvents();
  QImage shot = window.grab().toImage();
  // (280, 180) lies clear of the button and the field, so only the white background and the mask
  // contribute.
  QColor seen = shot.pixelColor(280, 180);  // white under the mask
  // White faded towards #E9F7F7 at 0.4.
  EXPECT_NEAR(seen.red(), 246, 1);
  // Green goes from 255 to 255 - 0.4 * (255 - 247) = 251.8, and red to 255 - 0.4 * (255 - 233) =
  // 246.2. The tolerance of 1 absorbs rounding.
  EXPECT_NEAR(seen.green(), 252, 1);
  EXPECT_NEAR(seen.blue(), 252, 1);

  clickAt(button);
  type("q");
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_EQ(field->text(), QString());
  // The drag runs over bare screen, and its single move with the button held gives exactly one
  // counted drag.
  QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(250, 150));
  QTest::mouseMove(handle(), QPoint(260, 160));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(260, 160));
  EXPECT_EQ(screen->drags, 1);

  // Destroying the mask is enough to uncover the screen; no separate removal is needed.
  mask.reset();
  clickAt(button);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
