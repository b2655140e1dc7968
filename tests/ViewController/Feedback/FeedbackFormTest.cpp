// The feedback form driven as a person would: faces, comment, address,
// Submit and Later; what is sent, and what is never printed.
#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/Layer.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "ViewController/Support/DialogTestSupport.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/Feedback/VC/FeedbackViewController.h"
#include "ViewController/Feedback/View/CommentTextView.h"
#include "ViewController/Feedback/View/EmailInvalidView.h"
#include "ViewController/Feedback/View/EmailTextField.h"
#include "ViewController/Feedback/View/FeedbackEmojiViewItem.h"
#include "ViewController/Feedback/View/FeedbackRatingStrip.h"

namespace {

namespace Simulate = vc::kit::Simulate;
using H = EmojiItemLook::Highlight;

const FeedbackMachineTexts kMachine{"1.3.0", "34", "macOS Sonoma 14.5", "23F79", "Mac14,2"};

// Each test gets its own window and form, already shown, and works them through simulated clicks
// and keys. The form lives in the window as its content, and reports and animation time are
// reached through the fixture's other members.
class FeedbackFormTest : public ::testing::Test {
 protected:
  FeedbackFormTest()
      : window(DialogWindowController::Kind::closable, DialogWindowController::Level::normal,
               new FeedbackViewController([] { return kMachine; }), true),
        form(*window.contentAs<FeedbackViewController>()) {
    window.showAtCenter();
  }

  // The index is not checked, so it must be that of an existing face, 0 to 4 here.
  FeedbackEmojiViewItem* face(int i) { return form.collectionView()->items()[size_t(i)]; }
  // Types at the field's current cursor and does not clear it first, so a second call adds to the
  // text already there. The keys arrive one by one, so the form sees each intermediate text.
  void type(QWidget* field, const QString& text) {
    field->setFocus();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Return is pressed between the pieces only. "  Cloning worked\n" splits into the line and an
    // empty piece, which gives one Return at the end.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(field, Qt::Key_Return);
      QTest::keyClicks(field, lines[i]);
    }
  }
  // Meant for empty fields, because typing adds to what they hold. Face 3 is the rating "Great".
  void fillValid() {
    Simulate::click(face(3));
    type(form.commentTextView(), QStringLiteral("Nice tool"));
    type(form.enterEmailTextField(), QStringLiteral("ann@example.com"));
  }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The report capture and the manual clock are thus in place before the window exists
  // and until it is gone, and form can be bound only once window is built.
  vctest::ReportCapture reports;
  vc::kit::ScopedManualScheduler clock;
  DialogWindowController window;
  FeedbackViewController& form;
};

}  // namespace

TEST_F(FeedbackFormTest, FirstOpeningShowsAnEmptyForm) {
  EXPECT_FALSE(form.submitButton()->isEnabled());
  EXPECT_EQ(form.limitNumberTextField()->text(), "(0/500)");
  EXPECT_TRUE(form.textViewPlaceholerLabel()->isVisible());
  EXPECT_FALSE(form.emailInvalidView()->isVisible());
  EXPECT_TRUE(form.emojiMarkLevel().isEmpty());
  EXPECT_EQ(form.titleLabel()->font().pixelSize(), 24);
  dialogtest::EnglishAfterwards english;
  // The window is already open, so its texts must change in place. The title also drops from 24 to
  // 22 pixels in German.
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(form.titleLabel()->font().pixelSize(), 22);
  EXPECT_EQ(form.submitButton()->customTitle(), QStringLiteral("Senden"));
  EXPECT_EQ(face(0)->emojiNameLabel()->text(), QStringLiteral("Schrecklich"));
}

// The name and picture of a face change at once on a click, while its spacing moves over time and
// is followed with the manual clock.
TEST_F(FeedbackFormTest, FacesShowHoverAndSelectionAndTheirPictureRises) {
  Simulate::enter(face(1));
  EXPECT_EQ(face(1)->look().picture(), "icon_poor_hover");
  EXPECT_FALSE(face(1)->look().nameDark());
  Simulate::leave(face(1));
  EXPECT_EQ(face(1)->look().picture(), "icon_poor_normal");

  Simulate::click(face(1));
  EXPECT_EQ(form.emojiMarkLevel(), "Poor");
  EXPECT_TRUE(face(1)->look().nameDark());
  EXPECT_EQ(face(1)->iconBottomSpacing(), 16);
  // Half of the 0.2 s has passed, so the spacing must lie strictly between 16 and 26. Checking
  // bounds leaves the exact curve of the movement open.
  clock.advance(vc::kit::Ms(100));
  EXPECT_GT(face(1)->iconBottomSpacing(), 16);
  EXPECT_LT(face(1)->iconBottomSpacing(), 26);
  clock.advance(vc::kit::Ms(120));  // 0.2 s and its last frame
  EXPECT_EQ(face(1)->iconBottomSpacing(), 26);
  Simulate::leave(face(1));
  EXPECT_EQ(face(1)->look().picture(), "icon_poor_hover");  // selected keeps the hover picture

  // Another face takes the selection; the first goes back.
  Simulate::click(face(4));
  // One advance covers both movements: face 1 sinks from 26 to 16 while face 4 rises from 16 to
  // 26.
  clock.advance(vc::kit::Ms(220));
  EXPECT_EQ(form.emojiMarkLevel(), "Excellent");
  EXPECT_FALSE(face(1)->look().nameDark());
  EXPECT_EQ(face(1)->look().picture(), "icon_poor_normal");
  EXPECT_EQ(face(1)->iconBottomSpacing(), 16);
  EXPECT_EQ(face(4)->iconBottomSpacing(), 26);

  // A click beside the faces leaves none selected but keeps the rating.
  QWidget* strip = form.collectionView()->widget();
  // This point is 3 pixels inside the right edge of the strip's content, where no face takes the
  // click. The selection drops to -1, but the rating is held apart from it and stays.
  Simulate::click(strip, QPoint(FeedbackRatingStrip::contentWidth(5) - 3, 60));
  EXPECT_EQ(form.collectionView()->selectedIndex(), -1);
  EXPECT_FALSE(face(4)->look().nameDark());
  EXPECT_EQ(form.emojiMarkLevel(), "Excellent");
}

// White space hides the placeholder, which follows the raw text, yet counts as 0 characters and
// keeps Submit off even with a rating and an address present.
TEST_F(FeedbackFormTest, SubmitNeedsRatingCommentAndAddress) {
  type(form.commentTextView(), QStringLiteral("  \n "));
  type(form.enterEmailTextField(), QStringLiteral("ann@example.com"));
  Simulate::click(face(0));
  EXPECT_FALSE(form.textViewPlaceholerLabel()->isVisible());
  EXPECT_EQ(form.limitNumberTextField()->text(), "(0/500)");
  EXPECT_FALSE(form.submitButton()->isEnabled());
  // The comment is now "  \n x", which trims to "x" and is enough for Submit.
  type(form.commentTextView(), QStringLiteral("x"));
  EXPECT_TRUE(form.submitButton()->isEnabled());
}

// Submit can be clicked with a bad address, since the address is checked only on the click. The
// edit then gives "ann@examplex", which still has no dot, so it is the edit itself that removes
// the hint and the red border.
TEST_F(FeedbackFormTest, AnInvalidAddressShowsTheHintUntilTheNextEdit) {
  Simulate::click(face(2));
  type(form.commentTextView(), QStringLiteral("Good"));
  type(form.enterEmailTextField(), QStringLiteral("ann@example"));
  Simulate::click(form.submitButton());
  EXPECT_TRUE(form.emailInvalidView()->isVisible());
  EXPECT_EQ(vc::kit::Layer::of(form.enterEmailBgView()).borderColor(), QColor("#F81E39"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(reports.take().empty());
  type(form.enterEmailTextField(), QStringLiteral("x"));  // still invalid
  EXPECT_FALSE(form.emailInvalidView()->isVisible());
  EXPECT_EQ(vc::kit::Layer::of(form.enterEmailBgView()).borderColor(), QColor("#DAE3E6"));
}

// Only the record gets trimmed texts. The fields keep what was typed, and since the window is
// hidden and not destroyed, it comes back with the same comment and rating.
TEST_F(FeedbackFormTest, AValidSubmitSendsOneReportAndKeepsTheFormForNextTime) {
  Simulate::click(face(3));
  type(form.commentTextView(), QStringLiteral("  Cloning worked\n"));
  type(form.enterEmailTextField(), QStringLiteral(" ann@example.com "));
  Simulate::click(form.submitButton());
  EXPECT_FALSE(window.isVisible());
  const UsageReport report = reports.only();
  EXPECT_EQ(report.page, "FeedbackViewController");
  EXPECT_EQ(report.activity, "Feedback");
  EXPECT_EQ(report.source, "");
  const auto record = vctest::ReportCapture::attribute(report);
  EXPECT_EQ(record["rate"], "Great");
  EXPECT_EQ(record["feedback"], "Cloning worked");
  EXPECT_EQ(record["email"], "ann@example.com");
  EXPECT_EQ(record["deviceModel"], "Mac14,2");
  // Five machine texts plus the rating, the comment and the address make eight.
  EXPECT_EQ(record.size(), 8u);
  window.showAtCenter();
  EXPECT_EQ(form.commentTextView()->string(), "  Cloning worked\n");
  EXPECT_EQ(form.emojiMarkLevel(), "Great");
}

// Covers two ways to fail: reports turned on but no address to send to, and a working sender with
// reports turned off. Each has its own reason in the message box.
TEST_F(FeedbackFormTest, ASubmitThatCannotLeaveSaysWhyAndKeepsTheFormOpen) {
  vc::UserDefaults defaults{nullptr};
  const auto nowhere = std::make_shared<UsageReportSender>(nullptr, defaults);
  struct Case {
    std::shared_ptr<UsageReportSender> sender;
    bool reportsOn;
    QString why;
  };
  for (const Case& c : {Case{nowhere, true, "No report address is configured."},
                        Case{reports.sender, false, "Sending reports is turned off."}}) {
    UsageReportSender::setShared(c.sender);
    reports.defaults.set(UsageReportSender::kSendUsageReportsKey, c.reportsOn);
    // Fills the form in the first round only. The second round relies on the failed submit having
    // kept the texts; typing again would give "Nice toolNice tool".
    if (form.commentTextView()->string().isEmpty()) fillValid();
    Simulate::click(form.submitButton());
    QMessageBox* box = nullptr;
    // The box is polled for as a child of the window, for up to 3 seconds of real time, not of the
    // manual clock. This works only because the click on Submit returns while the box is still
    // open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window.findChild<QMessageBox*>()) != nullptr; }, 3000));
    EXPECT_EQ(box->text(), "Your feedback could not be sent");
    EXPECT_EQ(box->informativeText(), c.why);
    box->buttons().first()->click();
    // The box must be gone before the next round, or the search there could find this one with the
    // wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QMessageBox*>() == nullptr; }, 3000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(form.commentTextView()->string(), "Nice tool");
    EXPECT_EQ(form.enterEmailTextField()->text(), "ann@example.com");
  }
  // Both obstacles are removed, so the same kept form can be submitted without typing anything
  // again.
  UsageReportSender::setShared(reports.sender);
  reports.defaults.set(UsageReportSender::kSendUsageReportsKey, true);
  EXPECT_TRUE(reports.take().empty());
  Simulate::click(form.submitButton());  // a destination again: sent
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(reports.only().activity, "Feedback");
}

// The window is shown again in between so that the second way of closing also starts from an open
// form.
TEST_F(FeedbackFormTest, LaterAndTheCloseButtonSendNothing) {
  fillValid();
  Simulate::click(form.laterButton());
  EXPECT_FALSE(window.isVisible());
  window.showAtCenter();
  window.close();  // the title bar's close button
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(reports.take().empty());
  EXPECT_EQ(form.enterEmailTextField()->text(), "ann@example.com");
}

// The paste holds 603 characters: two blanks, 600 letters and a line break. Trimming has to come
// before the cut to reach 500 letters; cutting first would leave only 498 after the blanks are
// removed.
TEST_F(FeedbackFormTest, TheCommentIsCutAtFiveHundredAndPastesAreTrimmed) {
  form.commentTextView()->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("  ") + QString(600, QLatin1Char('b')) + QStringLiteral("\n"));
  QTest::keySequence(form.commentTextView(), QKeySequence::Paste);
  EXPECT_EQ(form.commentTextView()->string().size(), 500);
  EXPECT_EQ(form.commentTextView()->string().toStdString(), std::string(500, 'b'));
  EXPECT_EQ(form.limitNumberTextField()->text(), "(500/500)");
  QTest::keyClick(form.commentTextView(), Qt::Key_C);
  EXPECT_EQ(form.commentTextView()->string().size(), 500);

  // One undo takes a paste back.
  CommentTextView* comment = form.commentTextView();
  comment->setString(QStringLiteral("ab"));
  // Moves the cursor behind "ab", so that the paste is added at the end.
  QTest::keyClick(comment, Qt::Key_End);
  QApplication::clipboard()->setText(QStringLiteral("  cd \n"));
  QTest::keySequence(comment, QKeySequence::Paste);
  EXPECT_EQ(comment->string(), "abcd");
  // Insertion and trimming must form one undo step. A single undo gives "ab" and never shows the
  // untrimmed "ab  cd \n".
  QTest::keySequence(comment, QKeySequence::Undo);
  EXPECT_EQ(comment->string(), "ab");
  QTest::keySequence(comment, QKeySequence::Redo);
  EXPECT_EQ(comment->string(), "abcd");
}

// The listener counts change signals. The count is reset after typing, because each typed letter
// sends its own. Inserting the paste and trimming it in a second change would be told twice.
TEST_F(FeedbackFormTest, AnAddressPasteIsTrimmedAsAWholeAndToldOnce) {
  EmailTextField* email = form.enterEmailTextField();
  int told = 0;
  QObject::connect(email, &QLineEdit::textChanged, [&told] { ++told; });
  type(email, QStringLiteral("ann@"));
  told = 0;
  QApplication::clipboard()->setText(QStringLiteral("example.com  \n"));
  QTest::keySequence(email, QKeySequence::Paste);
  EXPECT_EQ(email->text(), "ann@example.com");
  EXPECT_EQ(told, 1);
  // Inner spaces of a paste in the middle stay; the ends of the whole go.
  email->setText(QStringLiteral("a@b"));
  // With the cursor after "a", the paste gives "a x y @b". The whole text has no blanks at its
  // ends, so nothing is removed; trimming the pasted piece alone would give "ax y@b".
  email->setCursorPosition(1);
  QApplication::clipboard()->setText(QStringLiteral(" x y "));
  QTest::keySequence(email, QKeySequence::Paste);
  EXPECT_EQ(email->text(), "a x y @b");
  QTest::keySequence(email, QKeySequence::Undo);
  EXPECT_EQ(email->text(), "a@b");
}

// Output is captured before the first click, so it covers typing as well as submitting.
TEST_F(FeedbackFormTest, WhatTheUserTypesIsNeverPrinted) {
  dialogtest::StdoutCapture out;
  Simulate::click(face(4));
  type(form.commentTextView(), QStringLiteral("my secret remark"));
  type(form.enterEmailTextField(), QStringLiteral("hidden@example.org"));
  Simulate::click(form.submitButton());
  const std::string printed = out.text();
  EXPECT_EQ(printed.find("secret"), std::string::npos);
  EXPECT_EQ(printed.find("hidden@"), std::string::npos);
  // These two lines show that the form did print and that the capture worked. Without them, the
  // checks above would also pass on empty output.
  EXPECT_NE(printed.find("emojiMarkLevel == Excellent"), std::string::npos);
  EXPECT_NE(printed.find("emailValid == true"), std::string::npos);
}
