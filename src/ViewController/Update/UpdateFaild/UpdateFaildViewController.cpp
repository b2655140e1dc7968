/*
 * Builds a notice whose height follows its two wrapped texts. Every change of text goes through
 * changeTextDisplay, which sets the strings, measures them, derives the preferred height and then
 * places the controls. That order matters, as each step reads what the one before it stored.
 */
#include "ViewController/Update/UpdateFaild/UpdateFaildViewController.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Tools/ConsoleLog.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kMargin = 20;
constexpr int kTitleTop = 30;
constexpr int kTitleToMessage = 8;
constexpr int kButtonHeight = 32;
constexpr int kButtonBottom = 36;

// The width set here, 260 - 40 = 220, is what heightOf wraps at in the first changeTextDisplay;
// the height of 20 is only a start value.
NotScrollTextView* textView(QWidget* parent, const QFont& font) {
  auto* view = new NotScrollTextView(parent);
  view->setFont(font);
  DialogLook::setTextColor(view, DialogLook::color(AppConstants::blackColorHex));
  view->setCustomAlignment(Qt::AlignHCenter);
  view->setGeometry(kMargin, kTitleTop, UpdateFaildViewController::kWidth - 2 * kMargin, 20);
  return view;
}

// The font must be the one the view was given, or the measured wrapping differs from the shown
// one.
int heightOf(NotScrollTextView* view, const QFont& font) {
  return int(TextViewHelper::calculateTextViewHeight({0, 0}, view->string(), font, view->width())) +
         UpdateFaildViewController::kTextExtra;
}

}  // namespace

UpdateFaildViewController::UpdateFaildViewController(QWidget* parent)
    : ContentViewController(parent),
      titleTextView_(textView(this, sfProBoldFont(13))),
      descTextView_(textView(this, sfProFont(12))),
      closeButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Close"))) {
  connect(closeButton_, &QAbstractButton::clicked, this, &UpdateFaildViewController::closeButtonClicked);
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, 200});
  changeTextDisplay();
  observeLanguageChanges();
}

void UpdateFaildViewController::changeTextDisplay() {
  titleTextView_->setString(localize("Failed to check for updates"));
  descTextView_->setString(localize(reason_));
  closeButton_->setCustomTitle(localize("Close"));
  titleHeight_ = heightOf(titleTextView_, sfProBoldFont(13));
  descHeight_ = heightOf(descTextView_, sfProFont(12));
  setPreferredContentSize({kWidth, titleHeight_ + kHeightBesidesTexts + descHeight_});
  layoutControls();
}

// Null brings back the network reason. Only the pointer is kept, and changeTextDisplay reads it
// each time, so the text must outlive the notice, as a string literal does.
void UpdateFaildViewController::setReason(const char* englishReason) {
  reason_ = englishReason ? englishReason : kNetworkReason;
  changeTextDisplay();
}

void UpdateFaildViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  titleTextView_->setGeometry(kMargin, kTitleTop, w, titleHeight_);
  descTextView_->setGeometry(kMargin, kTitleTop + titleHeight_ + kTitleToMessage, w, descHeight_);
  // With both texts 20 high the notice is 200 and the button starts at 132, 54 below the message.
  closeButton_->setGeometry(kMargin, preferredContentSize().height() - kButtonBottom - kButtonHeight, w,
                            kButtonHeight);
}

void UpdateFaildViewController::closeButtonClicked() {
  ConsoleLog::info(QStringLiteral("closeButtonClicked"));
  closeWindow();
}
