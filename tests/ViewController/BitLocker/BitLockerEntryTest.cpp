// The credential entry of the BitLocker pop-up: the recovery-key grouping,
// the eye button's pictures and clicks, and what the fields let out.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include "Kit/Simulate.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/CredentialTextFields.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordEyeButton.h"
#include "ViewController/Main/Bottom/BitLocker/PopWindow/PasswordViewController.h"

namespace {

using vc::kit::Simulate::click;

// Types, pastes and clicks into a PasswordViewController and compares its text, focus and
// clipboard with what is expected. The first case calls the static textSpacing directly. The cases
// after it build an Entry, which puts the controller's view in a shown window, and work on
// whichever of its two fields is visible; stringValue and the fields' own text are compared after
// edits and eye clicks. The last case tests a PasswordEyeButton alone, telling its pictures apart
// by colour.
TEST(BitLockerEntry, TextSpacingGroupsInSixesAndKeepsEverythingButDashes) {
  struct Case {
    QString in, out;
  };
  const QString key48 = QStringLiteral("123456234567345678456789567890678901789012890123");
  // Dashes are dropped first and the rest is cut anew: "12-3456-7" becomes 1234567, then
  // "123456-7". Spaces count as characters, so "ab cd " is a full group. No dash follows a last
  // group of exactly six.
  for (const Case& c : {Case{"", ""}, Case{"123456", "123456"}, Case{"1234567", "123456-7"},
                        Case{"12-3456-7", "123456-7"}, Case{"------", ""}, Case{"123456-", "123456"},
                        Case{"ab cd ef!", "ab cd -ef!"}, Case{key48, "123456-234567-345678-456789-567890-678901-789012-890123"},
                        Case{"1-2-3-4-5-6-7-8-9-0-1-2-3", "123456-789012-3"},
                        // A letter with a combining mark counts once.
                        Case{QString::fromUtf8("e\u0301bcdefg"), QString::fromUtf8("e\u0301bcdef-g")}}) {
    EXPECT_EQ(PasswordViewController::textSpacing(c.in), c.out) << c.in.toStdString();
  }
  // 48 digits make eight groups with seven dashes between them: 48 + 7 = 55.
  EXPECT_EQ(PasswordViewController::textSpacing(key48).size(), 55);
  // With false as the second argument even a misplaced dash stays.
  EXPECT_EQ(PasswordViewController::textSpacing("12-34567", false), "12-34567");
}

struct Entry {
  explicit Entry(bool recovery) {
    // Must come before the first view() call, which fixes the mode.
    entry.bRecoveryKey = recovery;
    window.resize(560, 60);
    entry.view()->setParent(&window);
    entry.view()->setGeometry(10, 10, 517, PasswordViewController::kHeight);
    window.show();
    // hasFocus holds only in an active window, so the window is activated and its events are
    // handled before the field takes the focus.
    window.activateWindow();
    QApplication::processEvents();
    entry.currentBecomeFirstResponder();
  }
  // The casts give both branches one type; the fields are of different classes.
  QLineEdit* shown() const {
    return entry.passwordTextField()->isVisible() ? static_cast<QLineEdit*>(entry.passwordTextField())
                                                  : static_cast<QLineEdit*>(entry.passwordSecureTextField());
  }
  QWidget window;
  PasswordViewController entry;
};

TEST(BitLockerEntry, RecoveryModeRegroupsEveryEditAndTheEyeShowsTheSameText) {
  Entry e(true);
  EXPECT_EQ(e.entry.stringValue(), "");
  EXPECT_EQ(e.shown(), e.entry.passwordSecureTextField());
  QLineEdit* masked = e.entry.passwordSecureTextField();
  EXPECT_EQ(masked->echoMode(), QLineEdit::Password);

  QTest::keyClicks(masked, "123456");
  EXPECT_EQ(e.entry.stringValue(), "123456");
  QTest::keyClicks(masked, "7");
  EXPECT_EQ(e.entry.stringValue(), "123456-7");
  EXPECT_EQ(masked->text(), "123456-7");  // the masked field groups as well
  QTest::keyClicks(masked, "-");          // a typed "-" goes at once
  EXPECT_EQ(e.entry.stringValue(), "123456-7");
  QTest::keyClick(masked, Qt::Key_Backspace);
  EXPECT_EQ(e.entry.stringValue(), "123456");  // the separator goes with the last digit

  // Pasted keys come out the same however they were split.
  for (const char* pasted : {"111111222222", "111111-222222", "11-1111222-222"}) {
    // Selected first, so that each paste replaces the key before it instead of adding to it.
    masked->selectAll();
    QApplication::clipboard()->setText(QString::fromLatin1(pasted));
    QTest::keyClick(masked, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.entry.stringValue(), "111111-222222") << pasted;
  }

  click(e.entry.passwordImageButton());
  EXPECT_TRUE(e.entry.passwordImageButton()->isOn());
  EXPECT_EQ(e.shown(), e.entry.passwordTextField());
  EXPECT_EQ(e.entry.passwordTextField()->text(), "111111-222222");
  EXPECT_TRUE(e.entry.passwordTextField()->hasFocus());
  // A digit typed in the plain field has to be in the masked one after the next eye click.
  QTest::keyClicks(e.entry.passwordTextField(), "3");
  click(e.entry.passwordImageButton());
  EXPECT_EQ(e.shown(), e.entry.passwordSecureTextField());
  EXPECT_EQ(masked->text(), "111111-222222-3");
  EXPECT_TRUE(masked->hasFocus());

  // Both fields must be emptied, the hidden one too.
  e.entry.clear();
  EXPECT_EQ(e.entry.stringValue(), "");
  EXPECT_EQ(masked->text(), "");
  EXPECT_EQ(e.entry.passwordTextField()->text(), "");
}

TEST(BitLockerEntry, PasswordModeKeepsTheTextAsTyped) {
  Entry e(false);
  e.entry.bRecoveryKey = true;  // too late: the mode was fixed with the view
  // Has a dash, a space and more than six characters, so grouping would show as "passwo-rd
  // 123-4567".
  QTest::keyClicks(e.entry.passwordSecureTextField(), "pass-word 1234567");
  EXPECT_EQ(e.entry.stringValue(), "pass-word 1234567");
}

TEST(BitLockerEntry, NeitherFieldLetsTheCredentialOut) {
  Entry e(false);
  // The second round types nothing: the eye click has carried "secret" over from the masked field,
  // so both rounds expect the same six characters.
  for (bool plain : {false, true}) {
    if (plain) click(e.entry.passwordImageButton());
    QLineEdit* field = e.shown();
    field->setFocus();
    QApplication::clipboard()->setText("untouched");
    QTest::keyClicks(field, plain ? "" : "secret");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectionLength(), 6) << plain;  // select all works
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched") << plain;
    EXPECT_EQ(field->text(), "secret") << plain;  // cut took nothing away
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "secret") << plain;  // and no undo history to step back through
    EXPECT_FALSE(field->dragEnabled());
    EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu);
  }
}

TEST(BitLockerEyeButton, PicturesFollowStateAndPointerAndASingleClickFlipsOnce) {
  // Solid pictures of one size and format, so two compare equal only when their colour is the
  // same.
  auto img = [](Qt::GlobalColor c) {
    QImage i(4, 4, QImage::Format_ARGB32);
    i.fill(c);
    return i;
  };
  PasswordEyeButton b(img(Qt::red), img(Qt::green), img(Qt::blue), img(Qt::cyan), img(Qt::magenta),
                      img(Qt::yellow));
  b.awakeFromNib();
  b.resize(20, 20);
  int actions = 0;
  QObject::connect(&b, &QAbstractButton::clicked, [&] { ++actions; });
  EXPECT_EQ(b.image(), b.defaultUnClick);
  vc::kit::Simulate::enter(&b);
  EXPECT_EQ(b.image(), b.hoverUnClick);
  vc::kit::Simulate::press(&b);
  EXPECT_EQ(b.image(), b.pressedUnClick);
  vc::kit::Simulate::release(&b, QPoint(200, 200));  // released outside: still a click
  EXPECT_EQ(b.image(), b.defaultUnClick);             // the previous state's picture
  EXPECT_TRUE(b.isOn());
  EXPECT_EQ(actions, 1);
  vc::kit::Simulate::leave(&b);
  // The button is on and the pointer is gone, so this is the resting picture of the on state.
  EXPECT_EQ(b.image(), b.defaultClick);

  vc::kit::Simulate::clicks(&b, 2);  // a double click flips once
  EXPECT_FALSE(b.isOn());
  // One action came from the first click, so a double click that acted twice would give 3.
  EXPECT_EQ(actions, 2);
}

}  // namespace
