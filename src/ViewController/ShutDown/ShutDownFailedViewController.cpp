/*
 * Builds the failed-shutdown notice and sizes it to its two texts. open() creates the window,
 * hands over the reason and then shows it; setReason() runs changeTextDisplay() again, because a
 * new reason can change the text height. That method sets the strings, measures them, derives the
 * window height and finally lays out the controls, in that order.
 */
#include "ViewController/ShutDown/ShutDownFailedViewController.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogLook.h"
#include "ViewController/Dialogs/DialogScenes.h"

namespace {

constexpr int kMargin = 20;
constexpr int kTitleTop = 30;
constexpr int kTitleToMessage = 8;
constexpr int kButtonHeight = 32;
constexpr int kButtonBottom = 36;
constexpr int kTextExtra = 3;

NotScrollTextView* textView(QWidget* parent, const QFont& font) {
  auto* view = new NotScrollTextView(parent);
  view->setFont(font);
  DialogLook::setTextColor(view, DialogLook::color(AppConstants::blackColorHex));
  view->setCustomAlignment(Qt::AlignHCenter);
  // heightOf() reads this width, so it must be set before the first measurement; the height of 20
  // is replaced in layoutControls().
  view->setGeometry(kMargin, kTitleTop, ShutDownFailedViewController::kWidth - 2 * kMargin, 20);
  return view;
}

int heightOf(NotScrollTextView* view, const QFont& font) {
  return int(TextViewHelper::calculateTextViewHeight({0, 0}, view->string(), font, view->width())) + kTextExtra;
}

}  // namespace

ShutDownFailedViewController::ShutDownFailedViewController(QWidget* parent)
    : ContentViewController(parent),
      titleTextView_(textView(this, sfProBoldFont(13))),
      descTextView_(textView(this, sfProFont(12))),
      closeButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Close"))) {
  connect(closeButton_, &QAbstractButton::clicked, this, &ShutDownFailedViewController::closeWindow);
  DialogLook::whiteBackground(this);
  changeTextDisplay();
  observeLanguageChanges();
}

void ShutDownFailedViewController::open(const QString& reason) {
  DialogWindowController* window = DialogScenes::instantiate(DialogScenes::kShutDownFailed);
  if (!window) return;
  // The reason goes in before the window is shown, so the content already has its final height
  // when the window is centred.
  window->contentAs<ShutDownFailedViewController>()->setReason(reason);
  window->setReleasedWhenClosed(true);
  window->showAtCenter();
}

void ShutDownFailedViewController::setReason(const QString& reason) {
  reason_ = reason;
  changeTextDisplay();
}

void ShutDownFailedViewController::changeTextDisplay() {
  titleTextView_->setString(localize("The Mac was not shut down"));
  // The reason starts on its own line; an empty one adds nothing, not even the line break.
  const QString why = reason_.isEmpty() ? QString() : QStringLiteral("\n") + reason_;
  descTextView_->setString(localize("The shutdown command failed.") + why);
  closeButton_->setCustomTitle(localize("Close"));
  titleHeight_ = heightOf(titleTextView_, sfProBoldFont(13));
  descHeight_ = heightOf(descTextView_, sfProFont(12));
  // With a title height of 19 and a description height of 33 the notice is 19 + 160 + 33 = 212
  // high. The button then starts at 212 - 36 - 32 = 144, and the description ends at 30 + 19 + 8 +
  // 33 = 90. That gap of 54 is the same for all text heights.
  setPreferredContentSize({kWidth, titleHeight_ + kHeightBesidesTexts + descHeight_});
  // Must follow setPreferredContentSize(), since the button is placed from the bottom of that
  // size.
  layoutControls();
}

void ShutDownFailedViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  titleTextView_->setGeometry(kMargin, kTitleTop, w, titleHeight_);
  descTextView_->setGeometry(kMargin, kTitleTop + titleHeight_ + kTitleToMessage, w, descHeight_);
  closeButton_->setGeometry(kMargin, preferredContentSize().height() - kButtonBottom - kButtonHeight, w,
                            kButtonHeight);
}
