// The operation sheets driven as a person drives them: clicks, typing,
// pastes and shortcuts, with the presenter keeping "isAlertShowing".
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <thread>

#include "Shared/Defaults.h"
#include "Kit/Simulate.h"
#include "View/BorderButton.h"
#include "View/DiskFormatProgressView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/EnterPassWordAlertViewController.h"
#include "ViewController/Alert/ErrorAlertViewController.h"
#include "ViewController/Alert/FormatDiskAlertViewController.h"
#include "ViewController/Alert/FormatDiskPasswordAlertViewController.h"
#include "ViewController/Alert/RenameDiskAlertViewController.h"
#include "ViewController/Alert/RenameTextField.h"
#include "View/MainWindow.h"
#include "ViewController/Alert/SheetBackdrop.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Alert/SheetWindowController.h"
#include "ViewController/Main/Alert/EjectDiskAlertViewController.h"
#include "ViewController/Main/Alert/FormatDiskProgressAlertViewController.h"
#include "ViewController/Main/Alert/MountDiskAlertViewController.h"
#include "ViewController/Main/Alert/SecureTextField.h"
#include "ViewController/Support/DialogTestSupport.h"

namespace {

using vc::kit::Simulate::click;

// Reads the stored setting and not the presenter's count, so the tests see what other readers of
// the setting see.
bool alertShowing() { return Defaults::standard().get(DefaultsKeys::isAlertShowing); }

// Sends one key event per character, so the field's own key handling and change notices run as
// they do for a person typing.
void typeInto(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }

TEST(SheetPresenter, IsAlertShowingFollowsTheSheetsThatAreUp) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  // The presenter and the stored flag are shared across tests. A sheet left up by one test would
  // make the next start with the flag set, hence the assertion below and the dismissals at the
  // end.
  SheetPresenter& presenter = SheetPresenter::shared();
  ASSERT_FALSE(alertShowing());

  auto* format = instantiateSheet<FormatDiskAlertViewController>("FormatDiskAlert");
  presenter.present(format, &window);
  EXPECT_TRUE(alertShowing());
  EXPECT_TRUE(format->isVisible());
  EXPECT_EQ(format->windowModality(), Qt::WindowModal);

  // A sheet over a sheet: the flag stays up until the last one goes.
  auto* password = instantiateSheet<FormatDiskPasswordAlertViewController>("FormatDiskPasswordAlert");
  // The parent is the first sheet and not the window, which stacks the two and brings the count to
  // 2.
  presenter.present(password, format);
  EXPECT_EQ(presenter.showingCount(), 2);
  presenter.dismiss(password);
  EXPECT_TRUE(alertShowing());
  // The pointer has to outlive the first dismissal for this call to be possible. The count must
  // not drop a second time, or the flag would go down while the format sheet is still up.
  presenter.dismiss(password);  // twice is harmless
  EXPECT_TRUE(alertShowing());

  // Sheets never close themselves: Escape and close() leave it up.
  QTest::keyClick(format, Qt::Key_Escape);
  // The close is refused, so whoever presented the sheet has to dismiss it through the presenter.
  format->close();
  EXPECT_TRUE(format->isVisible());
  presenter.dismiss(format);
  EXPECT_FALSE(alertShowing());
  EXPECT_FALSE(format->isVisible());

  // A sheet that goes with its window takes the flag down too.
  auto other = std::make_unique<QWidget>();
  other->show();
  auto* error = instantiateSheet<ErrorAlertViewController>("ErrorAlert");
  presenter.present(error, other.get());
  EXPECT_TRUE(alertShowing());
  // The window is destroyed with no dismiss call, and the presenter has to notice by itself.
  // `error` is not used after this line, because the sheet goes with its window.
  other.reset();
  EXPECT_FALSE(alertShowing());
  EXPECT_EQ(presenter.showingCount(), 0);
}

TEST(SheetPresenter, ASheetLiesUnderTheTitleBarOverTheDimmedWindowWithItsShadow) {
  MainWindow window;
  window.resize(900, 600);
  // A plain white background gives a known brightness of 255, against which dimming and shadow can
  // be measured.
  window.contentView()->setAutoFillBackground(true);
  window.contentView()->setPalette(QPalette(Qt::white));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Grabs the window afresh on each call, so a reading reflects the backdrop as it is then. The
  // result runs from 0 for black to 255 for white.
  auto gray = [&](QPoint at) { return qGray(window.grab().toImage().pixel(at)); };
  // Eight pixels in from the left and bottom edges, far enough from the sheet to show the dimming
  // without its shadow.
  const QPoint farCorner(8, window.height() - 8);
  ASSERT_EQ(gray(farCorner), 255);

  auto* format = instantiateSheet<FormatDiskAlertViewController>("FormatDiskAlert");
  SheetPresenter::shared().present(format, &window);
  const QRect frame = window.geometry();
  // Both rectangles are in screen coordinates, since the sheet is a window of its own. Its top
  // edge sits just below the title bar, so the bar stays uncovered.
  EXPECT_EQ(format->geometry().top(), frame.top() + MainWindow::kTitleBarHeight);
  EXPECT_EQ(format->geometry().center().x(), frame.center().x());

  auto* backdrop = window.findChild<SheetBackdrop*>();
  ASSERT_TRUE(backdrop);
  EXPECT_TRUE(backdrop->isVisible());
  EXPECT_EQ(backdrop->geometry(), window.rect());
  // The backdrop covers the window from its origin, so mapping the sheet's screen position into
  // the window gives the rectangle the backdrop should hold.
  const QRect onWindow(window.mapFromGlobal(format->geometry().topLeft()), format->size());
  ASSERT_EQ(backdrop->sheetRects(), std::vector<QRect>{onWindow});
  // Dimmed far from the sheet, darker still in the shadow just under it.
  const int dimmed = gray(farCorner);
  // White at 255 has to end up between 181 and 229, roughly 71 to 90 percent of its brightness:
  // visibly dimmed, but with the window still readable.
  EXPECT_LT(dimmed, 230);
  EXPECT_GT(dimmed, 180);
  // QRect::bottom() is the last row inside the sheet, so this reads the fourth row below it. It
  // must be more than 10 levels darker than the far corner, which tells the shadow from the plain
  // dimming.
  EXPECT_LT(gray(QPoint(onWindow.center().x(), onWindow.bottom() + 4)), dimmed - 10);
  // The sheet's own frame.
  EXPECT_EQ(QColor(format->grab().toImage().pixel(0, format->height() / 2)),
            QColor(SheetViewController::kFrameHex));

  // The shadow follows the sheet, and the window is bright again when it goes.
  format->move(format->pos() + QPoint(10, 0));
  // Moving the sheet by itself updates the backdrop; the presenter is not called in between.
  EXPECT_EQ(backdrop->sheetRects(), std::vector<QRect>{onWindow.translated(10, 0)});
  SheetPresenter::shared().dismiss(format);
  // The backdrop is hidden and not deleted, so the pointer found earlier can still be used here.
  EXPECT_FALSE(backdrop->isVisible());
  EXPECT_EQ(gray(farCorner), 255);
}

TEST(SheetWindowController, EveryRequestMakesItsOwnSheetAndUnknownScenesMakeNone) {
  auto a = SheetWindowController::instantiate("ErrorAlert", "ErrorAlertWC");
  auto b = SheetWindowController::instantiate("ErrorAlert", "ErrorAlertWC");
  ASSERT_TRUE(a && b);
  // Both controllers are alive at this point, so different addresses mean two sheets and not one
  // address used again.
  EXPECT_NE(a->contentViewController(), b->contentViewController());
  EXPECT_NE(a->contentAs<ErrorAlertViewController>(), nullptr);
  // contentAs checks the real type of the content and gives null for a mismatch, so callers can
  // test the result before using it.
  EXPECT_EQ(a->contentAs<AlertViewController>(), nullptr);
  // The controller name must belong to the scene: "AlertWC" exists, but not in "ErrorAlert".
  EXPECT_EQ(SheetWindowController::instantiate("ErrorAlert", "AlertWC"), nullptr);
  EXPECT_EQ(SheetWindowController::instantiate("NoSuchAlert", "NoSuchAlertWC"), nullptr);
  const Qt::WindowFlags flags = a->contentViewController()->windowFlags();
  // Without these buttons the title bar offers no way round the presenter.
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The controller name is the scene name plus "WC", so "Alert" asks for "AlertWC". A scene
  // missing from the lookup fails here with its name in the message.
  for (const char* scene : {"Alert", "EnterPassWordAlert", "EjectDiskAlert", "MountDiskAlert", "RenameDiskAlert",
                            "FormatDiskAlert", "FormatDiskPasswordAlert", "FormatDiskProgressAlert"}) {
    EXPECT_NE(SheetWindowController::instantiate(scene, QString(scene) + "WC"), nullptr) << scene;
  }
}

TEST(ConfirmSheets, ReportEachClickAndGrowWithTheirDescription) {
  EjectDiskAlertViewController eject;
  eject.show();
  std::vector<EjectDiskAlertViewController::ButtonType> got;
  // Clicking before configure must be harmless, because the sheet can be visible before a closure
  // is set.
  click(eject.yesButton());  // no closure yet: nothing
  eject.configure({{}, "Eject disk", "short", "Yes", "No"}, [&](auto b) { got.push_back(b); });
  const int oneLine = eject.preferredContentSize().height();
  EXPECT_EQ(eject.preferredContentSize().width(), 260);
  // The height is the text's wrapped height at a width of 220 plus a constant 186, so the
  // description alone makes the sheet grow.
  EXPECT_EQ(oneLine, SheetViewController::calculateTextViewHeight("short", eject.contentTextView()->font(), 220) + 186);
  click(eject.yesButton());
  click(eject.noButton());
  EXPECT_EQ(got, (std::vector{EjectDiskAlertViewController::ButtonType::yes, EjectDiskAlertViewController::ButtonType::no}));
  // Configuring again replaces the texts and the closure of a sheet already on screen. The
  // repeated sentence needs several lines, so the height rises while the width stays at 260.
  eject.configure({{}, "t", QString("A long description that wraps ").repeated(4), "Yes", "No"}, {});
  EXPECT_GT(eject.preferredContentSize().height(), oneLine);
  EXPECT_EQ(eject.width(), 260);

  AlertViewController alert;
  alert.show();
  std::vector<AlertViewController::ButtonType> answers;
  // The confirming title comes before the cancelling one here; swapping them would put "Go on" on
  // the button that reports `sure`.
  alert.configure({{}, "Stop?", "d", "Stop", "Go on"}, [&](auto b) { answers.push_back(b); });
  EXPECT_EQ(alert.sureButton()->customTitle(), "Stop");
  click(alert.cancelButton());
  click(alert.sureButton());
  EXPECT_EQ(answers, (std::vector{AlertViewController::ButtonType::cancel, AlertViewController::ButtonType::sure}));

  ErrorAlertViewController error;
  error.show();
  int pressed = 0;
  // Read before configure, so this is the title the button has by default.
  EXPECT_EQ(error.okButton()->customTitle(), "OK");
  error.configure({{}, "Error occurred", "It failed", "Close"}, [&] { ++pressed; });
  click(error.okButton());
  EXPECT_EQ(pressed, 1);
  // The click is reported and nothing else happens: the closure's owner has to take the sheet
  // down.
  EXPECT_TRUE(error.isVisible());
}

TEST(SecureTextField, ThePasswordCannotBeCopiedCutUndoneOrDraggedAndGoesWhenHidden) {
  QWidget sheet;
  auto* field = new SecureTextField(&sheet);
  sheet.show();
  field->setFocus();
  // A known text goes on the clipboard first, so that a password copied or cut by mistake would be
  // seen replacing it.
  QApplication::clipboard()->setText("clipboard before");
  typeInto(field, "hunter2");
  EXPECT_EQ(field->text(), "hunter2");
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(field->dragEnabled());
  EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu);
  // Typing must leave no undo history, since that would keep earlier states of the password.
  EXPECT_FALSE(field->isUndoAvailable());

  // Copy and cut act on the selection. Without selecting everything first, both would do nothing
  // in an ordinary field too and the check would prove little.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "clipboard before");
  EXPECT_EQ(field->text(), "hunter2");
  // End drops the selection, so that Backspace removes just the "2" and not the whole password.
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Backspace);
  // Undo must not bring the "2" back, and neither may redo change anything: "hunter" stays.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(field->text(), "hunter");

  // A paste goes in as it stands: a password is never trimmed.
  field->clear();
  QApplication::clipboard()->setText("  two spaces  ");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "  two spaces  ");

  // Hiding the parent hides the field with it, and that is enough to wipe the text. The field
  // needs no call from the sheet.
  sheet.hide();
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(field->isUndoAvailable());
}

TEST(PasswordSheets, ReportThePasswordExactlyAsTyped) {
  MountDiskAlertViewController mount;
  EnterPassWordAlertViewController generic;
  // Pairs each sheet with its password field through the shared base class, so both go through the
  // same steps.
  struct Sheet {
    InputAlertViewController* sheet;
    SecureTextField* field;
  };
  for (Sheet s : {Sheet{&mount, mount.passwordTextField()}, Sheet{&generic, generic.passwordTextField()}}) {
    std::vector<std::pair<InputAlertViewController::ButtonType, QString>> got;
    s.sheet->buttonActionCallback = [&](auto b, const QString& p) { got.emplace_back(b, p); };
    s.sheet->show();
    // focusWidget() tells which child would receive the keys, so this holds even if the test
    // window is not the active one.
    EXPECT_EQ(s.sheet->focusWidget(), s.field);
    EXPECT_FALSE(s.sheet->okButton()->isEnabled());
    typeInto(s.field, "  pw  ");
    EXPECT_TRUE(s.sheet->okButton()->isEnabled());
    click(s.sheet->okButton());
    click(s.sheet->cancelButton());
    // Asserted and not just expected, because got[0] and got[1] would be out of range if a click
    // went unreported.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(InputAlertViewController::ButtonType::ok, QString("  pw  ")));
    // Cancel is checked by its button alone; the text that comes with it is not part of the rule.
    EXPECT_EQ(got[1].first, InputAlertViewController::ButtonType::cancel);
    s.field->clear();
    EXPECT_FALSE(s.sheet->okButton()->isEnabled());
    s.sheet->controlTextDidChange(s.sheet->cancelButton());  // another object's notice changes nothing
    EXPECT_FALSE(s.sheet->okButton()->isEnabled());
  }
  // Configured while on screen and with an empty closure. The height follows the text wrapped at
  // 220, as in the confirm sheets, but with a constant of 240.
  mount.configure({{}, "Mount", QString("Enter the password ").repeated(6), "Cancel", "Mount", "Password"}, {});
  EXPECT_EQ(mount.preferredContentSize().height(),
            SheetViewController::calculateTextViewHeight(QString("Enter the password ").repeated(6),
                                                         mount.descTextView()->font(), 220) +
                240);
  // While busy, both buttons are off and the field is read-only, so the password being used cannot
  // change and no second answer can be given.
  mount.setBusy(true);
  EXPECT_FALSE(mount.okButton()->isEnabled());
  EXPECT_FALSE(mount.cancelButton()->isEnabled());
  EXPECT_TRUE(mount.passwordTextField()->isReadOnly());
  mount.setBusy(false);
  // Remembered because the shake moves the window and has to end exactly where it began, or
  // repeated wrong passwords would make the sheet drift.
  const QPoint origin = mount.pos();
  mount.shakeWindow();
  EXPECT_TRUE(mount.isShaking());
  // The shake goes on after shakeWindow returns. This keeps the event loop running until it ends
  // and fails after three seconds.
  QTRY_VERIFY_WITH_TIMEOUT(!mount.isShaking(), 3000);
  EXPECT_EQ(mount.pos(), origin);
}

TEST(RenameSheet, NameRuleAndTrimmedName) {
  RenameDiskAlertViewController rename;
  std::vector<QString> names;
  rename.configure({{}, "Rename", "Type the new name", "Cancel", "OK", "No Name"},
                   [&](auto, const QString& name) { names.push_back(name); });
  rename.show();
  EXPECT_EQ(rename.renameTextField()->placeholderText(), "No Name");
  // Blanks alone are not a name, so OK stays off even though the field is not empty.
  typeInto(rename.renameTextField(), "   ");
  EXPECT_FALSE(rename.okButton()->isEnabled());
  // Added to the blanks typed before, so the name reported on the click must have lost the spaces
  // at both ends and kept the one in the middle.
  typeInto(rename.renameTextField(), "My Disk ");
  EXPECT_TRUE(rename.okButton()->isEnabled());
  click(rename.okButton());
  EXPECT_EQ(names, std::vector<QString>{"My Disk"});

  // A paste replaces the selection and the whole result is stripped.
  RenameTextField* field = rename.renameTextField();
  field->setText("abc");
  // Selects the "b", so the paste gives "aXc": the text on both sides of the selection is kept.
  field->setSelection(1, 1);
  QApplication::clipboard()->setText("X");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "aXc");
  field->clear();
  // The surrounding spaces and the line break are gone as soon as the paste lands, unlike in the
  // password field, where a paste stays as it is.
  QApplication::clipboard()->setText(" NAME \n");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "NAME");
  EXPECT_TRUE(rename.okButton()->isEnabled());
  // Undo goes from "NAME" straight to the empty field: pasting and stripping count as one step,
  // and the unstripped text does not reappear.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "");
}

// Gives the first n entries, with n from 0 to 5; a larger n would add default-built ones. The two
// APFS entries share their second string, so the flag is what tells the encrypted one apart.
std::vector<UIFileSystemInfo> fileSystems(int n) {
  std::vector<UIFileSystemInfo> all{{"MS-DOS (FAT32)", "MS-DOS FAT32", false},
                                    {"ExFAT", "ExFAT", false},
                                    {"APFS (Encrypted)", "APFS", true},
                                    {"APFS", "APFS", false},
                                    {"Mac OS Extended (Journaled)", "JHFS+", false}};
  all.resize(static_cast<size_t>(n));
  return all;
}

TEST(FormatSheet, NameRuleListAndChoices) {
  // Each row adds 38 to a base of 10: one row gives 48, two give 86 and four give 4 * 38 + 10 =
  // 162. A fifth row adds nothing, so the list stays at four rows high.
  EXPECT_EQ(FormatDiskAlertViewController::listHeight(1), 48);
  EXPECT_EQ(FormatDiskAlertViewController::listHeight(2), 86);
  EXPECT_EQ(FormatDiskAlertViewController::listHeight(4), 162);
  EXPECT_EQ(FormatDiskAlertViewController::listHeight(5), 162);

  FormatDiskAlertViewController format;
  std::vector<std::tuple<FormatDiskAlertViewController::ButtonType, QString, int>> clicks;
  std::vector<bool> encrypted;
  // The selected file system is given by its title, "MS-DOS (FAT32)", which is entry 0. That index
  // is what Continue reports below while nothing else has been chosen.
  format.configure({{}, "Format", "Warning", "Cancel", "Continue", "No Name", "MS-DOS (FAT32)", fileSystems(5)},
                   [&](auto b, const QString& n, int i) { clicks.emplace_back(b, n, i); },
                   [&](bool e) { encrypted.push_back(e); });
  format.show();
  EXPECT_EQ(format.size(), QSize(640, 336));
  EXPECT_FALSE(format.continueButton()->isEnabled());
  typeInto(format.nameValueTextField(), "  ");
  EXPECT_FALSE(format.continueButton()->isEnabled());
  // The field already holds two spaces, so the name needs trimming at both ends before it is
  // reported as "Photos".
  typeInto(format.nameValueTextField(), "Photos  ");
  EXPECT_TRUE(format.continueButton()->isEnabled());
  click(format.continueButton());

  // A click anywhere on the field toggles the list: its text, its arrow, its edge.
  QWidget* field = format.fileSystemTextFieldBgView();
  // Each press goes to the widget under the pointer, as the window would send it.
  auto press = [&](QPoint at) {
    // childAt gives null where no child lies, as may happen near the edge; the press then goes to
    // the background view itself.
    QWidget* target = field->childAt(at) ? field->childAt(at) : field;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(field, at));
  };
  // The second press at the same point must close the list again. A press handled both by a child
  // and by the background would toggle twice and leave the list shut after the first.
  for (QPoint at : {QPoint(30, 17), QPoint(field->width() - 12, 17), QPoint(3, 3)}) {
    press(at);
    EXPECT_TRUE(format.isFileSystemListViewVisible()) << at.x();
    press(at);
    EXPECT_FALSE(format.isFileSystemListViewVisible()) << at.x();
  }
  click(format.fileSystemButton());
  EXPECT_TRUE(format.isFileSystemListViewVisible());
  EXPECT_EQ(format.fileSystemListView()->height(), 162);
  // QRect::bottom() is the last row inside, so adding 1 gives the list's lower edge. The list
  // opens upwards and ends 2 pixels above the field.
  EXPECT_EQ(format.fileSystemListView()->geometry().bottom() + 1, format.fileSystemTextFieldBgView()->y() - 2);
  // Makes the call that reports a chosen row. Row 2 is the encrypted APFS entry, so the list
  // closes, the title is shown and the second closure gets true.
  format.clickedListViewIndex(format.fileSystemListView(), 2);
  EXPECT_FALSE(format.isFileSystemListViewVisible());
  EXPECT_EQ(format.fileSystemValueTextField()->text(), "APFS (Encrypted)");
  click(format.fileSystemButton());
  click(format.fileSystemButton());  // twice: closed without a choice
  EXPECT_FALSE(format.isFileSystemListViewVisible());
  // Row 1 is ExFAT, which is not encrypted, so the second closure gets false.
  format.clickedListViewIndex(format.fileSystemListView(), 1);
  click(format.cancellButton());

  // One report per choice, in order: row 2 gave true, row 1 gave false. Opening and closing the
  // list without a choice added none.
  EXPECT_EQ(encrypted, (std::vector<bool>{true, false}));
  ASSERT_EQ(clicks.size(), 2u);
  // Continue was clicked before any row was chosen, so it carries index 0; Cancel came after row 1
  // and carries that index, with the trimmed name as well.
  EXPECT_EQ(clicks[0], std::make_tuple(FormatDiskAlertViewController::ButtonType::continue_, QString("Photos"), 0));
  EXPECT_EQ(clicks[1], std::make_tuple(FormatDiskAlertViewController::ButtonType::cancel, QString("Photos"), 1));

  // A click on the background closes an open list.
  click(format.fileSystemButton());
  click(&format, QPoint(30, 300));
  EXPECT_FALSE(format.isFileSystemListViewVisible());
}

TEST(FormatPasswordSheet, ChooseNeedsTwoEqualEntriesAndNothingIsTrimmedButTheHint) {
  FormatDiskPasswordAlertViewController sheet;
  std::vector<std::tuple<FormatDiskPasswordAlertViewController::ButtonType, QString, QString>> got;
  sheet.configure([&](auto b, const QString& p, const QString& h) { got.emplace_back(b, p, h); });
  sheet.show();
  EXPECT_EQ(sheet.size(), QSize(400, 363));
  EXPECT_EQ(sheet.focusWidget(), sheet.passwordValueLabel());
  struct Case {
    QString password, verify;
    bool choose;
  };
  // The two entries are compared character by character, so a difference in case or an outer space
  // keeps Choose off. Three blanks typed twice are a valid password, while two empty fields are
  // not.
  for (const Case& c : {Case{"Secret", "secret", false}, Case{"Secret", "Secret", true}, Case{"x", "x", true},
                        Case{"   ", "   ", true}, Case{" pw ", "pw", false}, Case{"", "", false},
                        Case{"abc", "", false}}) {
    // The fields still hold the previous case here, so the button is read after both are replaced.
    // Setting the text from code must run the same check as typing.
    sheet.passwordValueLabel()->setText(c.password);
    sheet.verifyValueLabel()->setText(c.verify);
    EXPECT_EQ(sheet.chooseButton()->isEnabled(), c.choose) << c.password.toStdString() << "|" << c.verify.toStdString();
  }
  sheet.passwordValueLabel()->setText(" pw ");
  sheet.verifyValueLabel()->setText(" pw ");
  // The hint is a text box that accepts line breaks, so its trimming has to remove the newline
  // along with the spaces.
  sheet.hintTextView()->setPlainText("  the stable \n");
  click(sheet.chooseButton());
  click(sheet.cancellButton());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_tuple(FormatDiskPasswordAlertViewController::ButtonType::choose, QString(" pw "),
                                    QString("the stable")));
  EXPECT_EQ(std::get<0>(got[1]), FormatDiskPasswordAlertViewController::ButtonType::cancel);
  // Hiding the sheet wipes both passwords and the hint, so nothing typed is left for the next time
  // it is shown.
  sheet.hide();
  EXPECT_TRUE(sheet.passwordValueLabel()->text().isEmpty());
  EXPECT_TRUE(sheet.verifyValueLabel()->text().isEmpty());
  EXPECT_TRUE(sheet.hintTextView()->toPlainText().isEmpty());
}

TEST(FormatPasswordSheet, ItsTextsFollowTheInterfaceLanguageAndWhatWasTypedStays) {
  // Declared before the sheet, and so destroyed after it.
  dialogtest::EnglishAfterwards english;
  FormatDiskPasswordAlertViewController sheet;
  sheet.show();
  sheet.passwordValueLabel()->setText("Secret");
  sheet.verifyValueLabel()->setText("Secret");
  // Reads the labels anew on each call, so one lambda serves before and after a change. A button
  // title may be unset; it then counts as empty and shows up as a mismatch.
  auto texts = [&] {
    return QStringList{sheet.passwordTitleLabel()->text(),          sheet.verifyTitleLabel()->text(),
                       sheet.hintTitleLabel()->text(),              sheet.passwordValueLabel()->placeholderText(),
                       sheet.verifyValueLabel()->placeholderText(), sheet.cancellButton()->customTitle().value_or(""),
                       sheet.chooseButton()->customTitle().value_or("")};
  };
  const QStringList english_texts{"Password", "Verify", "Password hint (recommended)", "Password", "Verify Password",
                                  "Cancel",   "Choose"};
  const QStringList german{"Passwort",           "Bestätigen", "Passwortmerkhilfe (empfohlen)", "Passwort",
                           "Passwort bestätigen", "Abbrechen", "Auswählen"};
  EXPECT_EQ(texts(), english_texts);
  dialogtest::switchLanguage(QStringLiteral("de"));
  EXPECT_EQ(texts(), german);
  // Changing the language replaces the labels and placeholders but not the entries, so the two
  // still match and Choose stays on.
  EXPECT_EQ(sheet.passwordValueLabel()->text(), "Secret");
  EXPECT_TRUE(sheet.chooseButton()->isEnabled());

  // A change announced from another thread reaches the sheet on the main thread.
  Defaults::standard().set(DefaultsKeys::currentLanguageCode, QStringLiteral("en"));
  // The new code is stored before the notice is posted, so the sheet finds it when it reacts.
  // join() waits for the post alone; the texts may change later, once the main thread handles its
  // events, hence the wait below.
  std::thread([] { vc::NotificationCenter::defaultCenter().post(NotificationName::languageChanged); }).join();
  EXPECT_TRUE(dialogtest::waitFor([&] { return texts() == english_texts; }, 5000));
}

TEST(FormatProgressSheet, FinishWaitsForTheEndAndAFailureIsShown) {
  FormatDiskProgressAlertViewController sheet;
  int finished = 0;
  sheet.configure({"Erasing 'A' and creating 'B'", "Formatting disk2s1 as ExFAT with name 'B'"});
  sheet.finishButtonCallback([&] { ++finished; });
  sheet.show();
  EXPECT_FALSE(sheet.finishButton()->isEnabled());
  // Finish is off until the work is over, so this click must not reach the closure.
  click(sheet.finishButton());
  EXPECT_EQ(finished, 0);
  sheet.startAnimation();
  EXPECT_TRUE(sheet.progressView()->isAnimating());
  sheet.stopAnimation();
  // Stopping twice has to leave the same state as stopping once: no animation and a full bar.
  sheet.stopAnimation();
  EXPECT_FALSE(sheet.progressView()->isAnimating());
  EXPECT_DOUBLE_EQ(sheet.progressView()->progress(), 1.0);
  // The button is switched on from outside the sheet; the test does not count on stopAnimation to
  // do it.
  sheet.finishButton()->setEnabled(true);
  click(sheet.finishButton());
  EXPECT_EQ(finished, 1);

  const int before = sheet.preferredContentSize().height();
  // The reason takes the place of the description, and being longer it raises the preferred height
  // while the width stays at 260.
  sheet.setFailure("Erase failed: OS system erase volume failed, and the long reason goes on and on");
  EXPECT_TRUE(sheet.hasFailed());
  EXPECT_EQ(sheet.descTextView()->toPlainText(),
            "Erase failed: OS system erase volume failed, and the long reason goes on and on");
  EXPECT_GT(sheet.preferredContentSize().height(), before);
  EXPECT_EQ(sheet.width(), 260);

  sheet.startAnimation();
  // Hiding stops the animation without a call to stopAnimation, so a sheet that is taken down
  // midway does not go on animating out of sight.
  sheet.hide();
  EXPECT_FALSE(sheet.progressView()->isAnimating());
}

}  // namespace
