/*
 * Builds the confirm-exit dialog and sends both button clicks through one handler to the opener's
 * callback. The constructor makes the controls, places them at fixed positions and then fills in
 * the texts, which changeTextDisplay() can set again. The stopping state is the presence of
 * stopOverlay_: showStopping() creates it or changes its title, and hideStopping() deletes it.
 */
#include "ViewController/EnsureClose/EnsureCloseViewController.h"

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kMargin = 20;
constexpr int kTitleTop = 24;
constexpr int kTitleHeight = 18;
constexpr int kTextTop = 54;
constexpr int kTextHeight = 90;
constexpr int kButtonHeight = 32;
constexpr int kStayTop = 159;
// The button ends at 199 + 32 = 231, which leaves the margin of 20 below it in the height of 251.
constexpr int kYesTop = 199;
constexpr int kOverlayInset = 12;

}  // namespace

EnsureCloseViewController::EnsureCloseViewController(QWidget* parent)
    : ContentViewController(parent),
      titleLabel_(DialogLook::label(this, sfProBoldFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      contentTextView_(new NotScrollTextView(this)),
      stayButton_(DialogLook::primaryButton(this, sfProFont(13), QStringLiteral("Stay on this Page"))),
      yesButton_(DialogLook::secondaryButton(this, sfProFont(13), QStringLiteral("Yes"))) {
  connect(stayButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(stayButton_); });
  connect(yesButton_, &QAbstractButton::clicked, this, [this] { buttonClicked(yesButton_); });
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  contentTextView_->setFont(sfProFont(12));
  DialogLook::setTextColor(contentTextView_, DialogLook::color(AppConstants::blackColorHex));
  contentTextView_->setCustomAlignment(Qt::AlignHCenter);
  layoutControls();
  changeTextDisplay();
  observeLanguageChanges();
}

void EnsureCloseViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, kTitleTop, w, kTitleHeight);
  contentTextView_->setGeometry(kMargin, kTextTop, w, kTextHeight);
  stayButton_->setGeometry(kMargin, kStayTop, w, kButtonHeight);
  yesButton_->setGeometry(kMargin, kYesTop, w, kButtonHeight);
}

// Text written straight to contentTextView() does not change what contentText() returns.
void EnsureCloseViewController::setContentText(const QString& text) {
  contentText_ = text;
  contentTextView_->setString(text);
}

void EnsureCloseViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Sure to Exit Program"));
  contentTextView_->setString(AppConstants::quitAppTips());
  stayButton_->setCustomTitle(localize("Stay on this Page"));
  yesButton_->setCustomTitle(localize("Yes"));
  if (stopOverlay_) stopOverlay_->setCustomTitle(stopOverlay_->customTitle());
}

void EnsureCloseViewController::buttonClicked(QAbstractButton* sender) {
  // Another sender is ignored, and without a callback a press does nothing.
  if (sender == stayButton_) {
    if (buttonActionCallback_) buttonActionCallback_(ButtonType::stay);
  } else if (sender == yesButton_) {
    if (buttonActionCallback_) buttonActionCallback_(ButtonType::yes);
  }
}

void EnsureCloseViewController::showStopping(const QString& title) {
  // A later stage reuses the overlay, so its animation runs on while the title changes.
  if (!stopOverlay_) {
    // Over the message and the buttons; the title stays in view.
    stopOverlay_ = new TaskStopAnimationView(this);
    // Top 48 is below the title, which ends at 42; the height of 191 ends at 239, leaving 12 at
    // the bottom.
    stopOverlay_->setGeometry(kOverlayInset, kTextTop - 6, kWidth - 2 * kOverlayInset,
                              kHeight - kTextTop + 6 - kOverlayInset);
    // Qt does not show a child by itself when it is added to a visible parent.
    stopOverlay_->show();
    stopOverlay_->raise();
    stopOverlay_->startAnimation();
  }
  stopOverlay_->setCustomTitle(title);
}

void EnsureCloseViewController::hideStopping() {
  if (!stopOverlay_) return;
  stopOverlay_->stopAnimation();
  // Deleting clears the QPointer, so isStopping() is false at once and the next showStopping()
  // builds a new overlay.
  delete stopOverlay_.data();
}
