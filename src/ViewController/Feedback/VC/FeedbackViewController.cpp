/*
 * Builds the feedback form, passes widget signals into state_ and shows what it answers. An edit
 * or a chosen face goes through a slot into the state, and the Submit button is then enabled or
 * disabled from it. On Submit the state either refuses, which brings up the address hint, or
 * returns a record that aliyunlog_feedback hands to send_ before closing the window. All positions
 * come from constants for a form of kWidth by kHeight.
 */
#include "ViewController/Feedback/VC/FeedbackViewController.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Extension/AlertExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Extension/ViewExtension.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"
#include "LogicalLayer/InfoLogModule/Sending/UsageReportSender.h"
#include "Tools/ConsoleLog.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/Feedback/View/CommentTextView.h"
#include "ViewController/Feedback/View/EmailInvalidView.h"
#include "ViewController/Feedback/View/EmailTextField.h"
#include "ViewController/Feedback/View/FeedbackEmojiViewItem.h"
#include "ViewController/Feedback/View/FeedbackRatingStrip.h"

namespace {

using DialogLook::color;

constexpr int kMargin = 20;
constexpr int kTitleTop = 34;
constexpr int kTitleHeight = 32;
constexpr int kDescTop = 74;
constexpr int kDescHeight = 22;
constexpr int kStripTop = 112;
constexpr int kBoxLeft = 40;
// The vertical positions are absolute and depend on each other: the comment box ends at 252 + 150
// = 402, the address box runs from 418 to 458, the hint starts at 462 and the buttons at 580 - 34
// - 36 = 510. Moving one means checking those below it.
constexpr int kCommentTop = 252;
constexpr int kCommentHeight = 150;
constexpr int kBoxPadding = 12;
constexpr int kCounterHeight = 16;
constexpr int kEmailTop = 418;
constexpr int kEmailHeight = 40;
constexpr int kHintGap = 4;
constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 36;
constexpr int kButtonSpacing = 16;
constexpr int kButtonBottom = 34;
constexpr const char* kPage = "FeedbackViewController";
constexpr const char* kActivity = "Feedback";

}  // namespace

// Members are initialised in the order the header declares them, not the order written here. Each
// background view must therefore stay declared before the field that takes it as parent, or the
// field would get an uninitialised pointer. The widgets belong to their Qt parents and need no
// deletion here.
FeedbackViewController::FeedbackViewController(std::function<FeedbackMachineTexts()> machine, Send send,
                                               QWidget* parent)
    : ContentViewController(parent),
      machine_(machine ? std::move(machine) : &FeedbackMachineTexts::current),
      send_(send ? std::move(send) : &TwkInfoLog::sendAliyunLog),
      titleLabel_(DialogLook::label(this, sfProBoldFont(24), color(AppConstants::blackColorHex), Qt::AlignHCenter)),
      descLabel_(DialogLook::label(this, sfProFont(16), color(AppConstants::blackColorHex), Qt::AlignHCenter)),
      collectionViewBgView_(new vc::kit::View(this)),
      collectionView_(new FeedbackRatingStrip(collectionViewBgView_)),
      commentBgView_(new vc::kit::View(this)),
      commentTextView_(new CommentTextView(commentBgView_)),
      textViewPlaceholerLabel_(DialogLook::label(commentBgView_, sfProFont(13), color(AppConstants::grayColorHex),
                                                 Qt::AlignLeft)),
      limitNumberTextField_(DialogLook::label(commentBgView_, sfProFont(12), color(AppConstants::grayColorHex),
                                              Qt::AlignRight)),
      enterEmailBgView_(new vc::kit::View(this)),
      enterEmailTextField_(new EmailTextField(enterEmailBgView_)),
      emailInvalidView_(new EmailInvalidView(this)),
      submitButton_(DialogLook::primaryButton(this, sfProBoldFont(13), QStringLiteral("Submit"))),
      laterButton_(DialogLook::secondaryButton(this, sfProBoldFont(13), QStringLiteral("Later"))) {
  connect(submitButton_, &QAbstractButton::clicked, this, &FeedbackViewController::submitButtonClicked);
  connect(laterButton_, &QAbstractButton::clicked, this, &FeedbackViewController::laterButtonClicked);
  // Matches the empty state_, for which submitEnabled is false; the button is not touched again
  // until the first edit or choice.
  submitButton_->setEnabled(false);
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});

  setBackGroundColor(collectionViewBgView_, QColor(Qt::transparent));  // clear
  styleBox(commentBgView_, kBoxBorderHex);
  styleBox(enterEmailBgView_, kBoxBorderHex);
  enterEmailTextField_->setFocusPolicy(Qt::StrongFocus);
  enterEmailTextField_->setFont(sfProFont(13));
  DialogLook::setTextColor(enterEmailTextField_, color(AppConstants::blackColorHex));
  enterEmailTextField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  limitNumberTextField_->setText(FeedbackFormState::counterText(0));
  commentTextView_->setFont(sfProFont(13));
  DialogLook::setTextColor(commentTextView_, color(AppConstants::blackColorHex));
  commentTextView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  // The viewport is a widget of its own; filled, it would cover the box colour behind the
  // transparent editor.
  commentTextView_->viewport()->setAutoFillBackground(false);
  // The label is created after the editor under the same parent and so lies on top of it. Without
  // this, a click on the placeholder would not reach the editor.
  textViewPlaceholerLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  emailInvalidView_->hide();
  textViewPlaceholerLabel_->setVisible(commentTextView_->string().isEmpty());

  connect(commentTextView_, &QPlainTextEdit::textChanged, this, &FeedbackViewController::textDidChange);
  connect(enterEmailTextField_, &QLineEdit::textChanged, this, &FeedbackViewController::controlTextDidChange);
  connect(collectionView_, &FeedbackRatingStrip::didSelectItem, this, &FeedbackViewController::didSelectItem);
  layoutControls();
  // The labels have no words until this call. Inside the constructor it runs this class's version,
  // even for an object of a derived class.
  changeTextDisplay();
  observeLanguageChanges();
}

// Fill, radius and border width are the same for both uses, so changing between the normal and the
// invalid look alters only the border colour.
void FeedbackViewController::styleBox(QWidget* box, const char* borderHex) {
  setupWithBorder(box, AppConstants::radius8, color(kBoxHex), color(borderHex), 1);
}

// Runs once, from the constructor. Children of a box are placed in that box's coordinates, the
// others in the form's.
void FeedbackViewController::layoutControls() {
  titleLabel_->setGeometry(kMargin, kTitleTop, kWidth - 2 * kMargin, kTitleHeight);
  descLabel_->setGeometry(kMargin, kDescTop, kWidth - 2 * kMargin, kDescHeight);
  // The number of faces is written out here and not taken from the rating table, so a table with
  // more or fewer rows needs a change here to stay centred.
  const int stripWidth = FeedbackRatingStrip::contentWidth(5);
  collectionViewBgView_->setGeometry((kWidth - stripWidth) / 2, kStripTop, stripWidth, FeedbackEmojiViewItem::kSide);
  collectionView_->setGeometry(collectionViewBgView_->rect());
  const int boxWidth = kWidth - 2 * kBoxLeft;
  commentBgView_->setGeometry(kBoxLeft, kCommentTop, boxWidth, kCommentHeight);
  // With the constants above, boxWidth is 750 - 80 = 670 and inner is 646.
  const int inner = boxWidth - 2 * kBoxPadding;
  // Leaves room for the counter: the editor is 150 - 24 - 16 = 110 high and ends at 122, and the
  // counter starts at 150 - 6 - 16 - 2 = 126.
  commentTextView_->setGeometry(kBoxPadding, kBoxPadding, inner, kCommentHeight - 2 * kBoxPadding - kCounterHeight);
  textViewPlaceholerLabel_->setGeometry(kBoxPadding + 1, kBoxPadding, inner, 18);
  limitNumberTextField_->setGeometry(kBoxPadding, kCommentHeight - kBoxPadding / 2 - kCounterHeight - 2, inner,
                                     kCounterHeight);
  enterEmailBgView_->setGeometry(kBoxLeft, kEmailTop, boxWidth, kEmailHeight);
  // Two pixels wider than the padding on either side: from 10 to 660 in a box of 670.
  enterEmailTextField_->setGeometry(kBoxPadding - 2, 0, inner + 4, kEmailHeight);
  emailInvalidView_->setGeometry(kBoxLeft, kEmailTop + kEmailHeight + kHintGap, boxWidth, EmailInvalidView::kHeight);
  const int buttonsTop = kHeight - kButtonBottom - kButtonHeight;
  // Centres the pair: (750 - 280 - 16) / 2 = 227, so Submit starts at 383 and ends at 523, again
  // 227 from the right edge.
  const int buttonsLeft = (kWidth - 2 * kButtonWidth - kButtonSpacing) / 2;
  laterButton_->setGeometry(buttonsLeft, buttonsTop, kButtonWidth, kButtonHeight);
  submitButton_->setGeometry(buttonsLeft + kButtonWidth + kButtonSpacing, buttonsTop, kButtonWidth, kButtonHeight);
}

// Can be repeated at any time: it sets captions and fonts only and leaves the typed texts and
// state_ alone. The counter is missing here because it holds no words to translate.
void FeedbackViewController::changeTextDisplay() {
  const bool german = Defaults::standard().get(DefaultsKeys::currentLanguageCode) == QLatin1String("de");
  // The size is set on every call, so leaving German brings the title back to 24.
  titleLabel_->setFont(sfProBoldFont(german ? 22 : 24));
  titleLabel_->setText(localize("Thank you for choosing Tarnwick Volcraft"));
  descLabel_->setText(localize("How would you rate your overall experience"));
  textViewPlaceholerLabel_->setText(localize("Please leave your feedbacks here"));
  enterEmailTextField_->setPlaceholderAttributes(color(AppConstants::grayColorHex), sfProFont(13));
  enterEmailTextField_->setPlaceholderText(localize("Please enter your email adress here"));
  laterButton_->setCustomTitle(localize("Later"));
  submitButton_->setCustomTitle(localize("Submit"));
  emailInvalidView_->titleLabel()->setText(localize("Email is invalid"));
  collectionView_->reloadData();
}

void FeedbackViewController::didSelectItem(int index) {
  state_.chooseRating(index);
  ConsoleLog::info(QStringLiteral("emojiMarkLevel == ") + state_.rating());
  updateSubmitButtonState();
}

void FeedbackViewController::textDidChange() {
  // If a paste makes the comment 520 characters long, the state keeps the first 500, replacement
  // holds them and the counter shows "(500/500)".
  const FeedbackFormState::CommentShown shown = state_.commentChanged(commentTextView_->string());
  if (shown.replacement) {
    // setString changes the text and would call this slot again through textChanged. The state
    // already holds the replacement, so nothing is lost by staying silent.
    QSignalBlocker quiet(commentTextView_);
    commentTextView_->setString(*shown.replacement);
  }
  // Only how long the comment is: what the user wrote stays in the form.
  ConsoleLog::info(QStringLiteral("comment changed, %1 characters").arg(shown.count));
  textViewPlaceholerLabel_->setVisible(shown.placeholderVisible);
  limitNumberTextField_->setText(FeedbackFormState::counterText(shown.count));
  updateSubmitButtonState();
}

void FeedbackViewController::controlTextDidChange() {
  state_.emailChanged(enterEmailTextField_->text());
  updateSubmitButtonState();
  // Goes with emailChanged, which clears the flag in the state, so the flag and the visible hint
  // agree. The hint goes on any edit, even if the address is still invalid; the next Submit judges
  // it again.
  hideInvalidView();
}

void FeedbackViewController::updateSubmitButtonState() { submitButton_->setEnabled(state_.submitEnabled()); }

void FeedbackViewController::submitButtonClicked() {
  // machine_() is evaluated before submit looks at the address, so the version texts are gathered
  // on a refused submit too.
  const std::optional<QByteArray> record = state_.submit(machine_());
  // Logs only whether the address was accepted, never the address.
  ConsoleLog::info(QStringLiteral("emailValid == ") + (record ? QStringLiteral("true") : QStringLiteral("false")));
  if (!record) {
    showInvalidView();
    return;
  }
  hideInvalidView();
  aliyunlog_feedback(*record);
}

void FeedbackViewController::aliyunlog_feedback(const QByteArray& record) {
  const QString text = QString::fromUtf8(record);
  // fromUtf8 puts replacement characters in place of invalid bytes, so converting back gives
  // different bytes exactly when the record was not valid UTF-8.
  if (text.toUtf8() != record) return;  // not UTF-8: nothing is sent
  // Asks the shared sender even when the constructor was given its own send function, so such a
  // function is reached only while reports can leave.
  if (const char* why = unsendableReason()) {
    // What the user wrote stays in the open form.
    Alert::showWarningAlert(window(), localize("Your feedback could not be sent"), localize(why),
                            {{localize("OK"), true}}, nullptr, {});
    return;
  }
  // send_ returns nothing, so the window closes once the report is handed over, whatever becomes
  // of it later.
  send_(kPage, kActivity, record.toStdString(), "");
  closeWindow();
}

// The destination is checked first, so if both conditions fail the user reads about the address.
// The results are string literals, valid after the sender is released, and serve the caller as
// keys for localize.
const char* FeedbackViewController::unsendableReason() {
  const std::shared_ptr<UsageReportSender> sender = UsageReportSender::shared();
  if (!sender || !sender->hasDestination()) return "No report address is configured.";
  if (!sender->reportsEnabled()) return "Sending reports is turned off.";
  return nullptr;
}

// Changes the view only; the matching flag was set by state_.submit.
void FeedbackViewController::showInvalidView() {
  styleBox(enterEmailBgView_, kInvalidBorderHex);
  emailInvalidView_->show();
}

void FeedbackViewController::hideInvalidView() {
  styleBox(enterEmailBgView_, kBoxBorderHex);
  emailInvalidView_->hide();
}

void FeedbackViewController::laterButtonClicked() {
  ConsoleLog::info(QStringLiteral("laterButtonClicked"));
  closeWindow();
}

// Closes the same way as "Later". No closing path in this class clears state_ or the fields, which
// is what keeps the entries for the next opening.
bool FeedbackViewController::windowShouldClose() {
  closeWindow();
  return true;
}

void FeedbackViewController::mousePressEvent(QMouseEvent* event) {
  ContentViewController::mousePressEvent(event);
  // A click inside a box focuses its field (the box is larger than the field).
  const QPoint at = event->position().toPoint();
  // geometry() is in the parent's coordinates and the event position in this form's. They can be
  // compared only because both boxes are direct children of the form.
  if (enterEmailBgView_->geometry().contains(at)) {
    enterEmailTextField_->setFocus(Qt::MouseFocusReason);
  } else if (commentBgView_->geometry().contains(at)) {
    commentTextView_->setFocus(Qt::MouseFocusReason);
  }
}
