/*
 * Shows the countdown and turns its outcome into a shutdown request or a plain close. Each change
 * of the countdown reaches showCount(), which writes the message, highlights the number, measures
 * the text and lays the window out again. The buttons don't close the window themselves: they end
 * the countdown, and its callback ended() closes the window for both outcomes.
 */
#include "ViewController/ShutDown/ShutDownViewController.h"

#include <QTextCursor>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/Dialogs/FormatText.h"
#include "ViewController/ShutDown/ShutDownManager.h"

namespace {

constexpr int kMargin = 20;
constexpr int kTitleTop = 24;
constexpr int kTitleHeight = 20;
constexpr int kTextTop = 58;
constexpr int kTextToButtons = 24;
constexpr int kButtonHeight = 32;
constexpr int kButtonSpacing = 8;
// This string is also the key passed to localize(), and %@ is where formatText() puts the number.
constexpr const char* kDescription = "Your Mac will shut down after %@ SECOND(S)";

QFont messageFont() { return sfProFont(13); }

}  // namespace

ShutDownViewController::ShutDownViewController(vc::kit::Scheduler& scheduler, QWidget* parent)
    : ContentViewController(parent),
      countdown_(scheduler),
      descStr_(localize(kDescription)),
      shutdownRequest_([] { ShutDownManager::shutdown(); }),
      titleLabel_(DialogLook::label(this, sfProBoldFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      contentTextView_(new NotScrollTextView(this)),
      shutDownButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Shut down"))),
      cancelButton_(DialogLook::secondaryButton(this, sfProMediumFont(13), QStringLiteral("Cancel"))) {
  connect(shutDownButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(shutDownButton_); });
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(cancelButton_); });
  setPreferredContentSize({kWidth, 220});
  DialogLook::whiteBackground(this);
  contentTextView_->setFont(messageFont());
  DialogLook::setTextColor(contentTextView_, DialogLook::color(AppConstants::blackColorHex));
  contentTextView_->setCustomAlignment(Qt::AlignHCenter);
  // showCount() below measures the message against this width of 260 - 2 * 20 = 220, so it has to
  // be set first.
  contentTextView_->setGeometry(kMargin, kTextTop, kWidth - 2 * kMargin, 40);
  // Both callbacks are in place before start(), so no tick or ending goes unheard.
  countdown_.setOnChanged([this](int shown) { showCount(shown); });
  countdown_.setOnEnded([this](ShutDownCountdown::State how) { ended(how); });
  // Puts up the first 10 without waiting a second for a tick. It runs before changeTextDisplay(),
  // which is why descStr_ is already filled in the initializer list.
  showCount(countdown_.shown());
  countdown_.start(this);
  changeTextDisplay();
  observeLanguageChanges();
}

QString ShutDownViewController::message() const { return contentTextView_->string(); }

void ShutDownViewController::showCount(int shown) {
  const QString number = QString::number(shown);
  const QString text = formatText(descStr_, {number});
  contentTextView_->setString(text);
  // Has to come after setString(), because the number is looked up in the view's current text.
  setHighlightedText(contentTextView_, number, messageFont(), DialogLook::color(AppConstants::blackColorHex),
                     sfProFont(14), DialogLook::color(kHighlightHex));
  calculateTextViewHeight(text, messageFont());
}

void ShutDownViewController::setHighlightedText(NotScrollTextView* textView, const QString& searchText,
                                                const QFont& normalFont, const QColor& normalColor,
                                                const QFont& highlightFont, const QColor& highlightColor) {
  const QString text = textView->string();
  // In "Your Mac will shut down after 10 SECOND(S)" the number 10 is found at 30, so positions 30
  // to 32 are coloured. An empty search text counts as not found, as indexOf() would otherwise
  // match it at 0.
  const qsizetype at = searchText.isEmpty() ? -1 : text.indexOf(searchText);
  if (at < 0) return;
  QTextCharFormat normal;
  normal.setFont(normalFont);
  normal.setForeground(normalColor);
  QTextCursor all(textView->document());
  all.select(QTextCursor::Document);
  // The whole document gets the normal format first, which clears an earlier highlight; done after
  // the highlight it would wipe out the new one.
  all.setCharFormat(normal);
  QTextCharFormat highlight;
  highlight.setFont(highlightFont);
  highlight.setForeground(highlightColor);
  QTextCursor found(textView->document());
  found.setPosition(int(at));
  // KeepAnchor extends the selection from the first position; without it the cursor would just
  // move and select nothing.
  found.setPosition(int(at + searchText.size()), QTextCursor::KeepAnchor);
  found.setCharFormat(highlight);
}

void ShutDownViewController::calculateTextViewHeight(const QString& text, const QFont& font) {
  textViewHeight_ = int(TextViewHelper::calculateTextViewHeight({0, 0}, text, font, contentTextView_->width()));
  // The height follows the text: a message 32 high gives 32 + 186 = 218. In layoutControls() the
  // buttons then start at 58 + 32 + 24 = 114 and 114 + 32 + 8 = 154, the second ends at 186, and
  // 32 remain below it. A change to the spacing there needs the same change in kHeightBesidesText.
  setPreferredContentSize({kWidth, textViewHeight_ + kHeightBesidesText});
  layoutControls();
}

void ShutDownViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, kTitleTop, w, kTitleHeight);
  contentTextView_->setGeometry(kMargin, kTextTop, w, textViewHeight_);
  const int first = kTextTop + textViewHeight_ + kTextToButtons;
  shutDownButton_->setGeometry(kMargin, first, w, kButtonHeight);
  cancelButton_->setGeometry(kMargin, first + kButtonHeight + kButtonSpacing, w, kButtonHeight);
}

void ShutDownViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Auto Shutdown"));
  shutDownButton_->setCustomTitle(localize("Shut down"));
  cancelButton_->setCustomTitle(localize("Cancel"));
  descStr_ = localize(kDescription);  // the message follows at the next tick
}

void ShutDownViewController::buttonClicked(QAbstractButton* sender) {
  // Buttons are told apart by pointer, and a sender that is neither of the two is ignored.
  if (sender == cancelButton_) {
    countdown_.cancel();
  } else if (sender == shutDownButton_) {
    countdown_.shutDownNow();
  }
}

void ShutDownViewController::ended(ShutDownCountdown::State how) {
  closeWindow();
  // After a cancel, or with an empty request set, closing the window is all that happens.
  if (how == ShutDownCountdown::State::shuttingDown && shutdownRequest_) shutdownRequest_();
}
