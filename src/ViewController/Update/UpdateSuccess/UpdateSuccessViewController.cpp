/*
 * Builds a notice whose height follows its message while the title keeps a fixed height.
 * changeTextDisplay sets the texts, measures the message and stores the preferred height;
 * layoutControls places the button from that height, so it must run last.
 */
#include "ViewController/Update/UpdateSuccess/UpdateSuccessViewController.h"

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
constexpr int kTitleTop = 32;
constexpr int kTitleHeight = 20;
constexpr int kMessageTop = 62;
constexpr int kButtonHeight = 32;
constexpr int kButtonBottom = 36;  // from the bottom edge to the button's

}  // namespace

UpdateSuccessViewController::UpdateSuccessViewController(QWidget* parent)
    : ContentViewController(parent),
      titleLabel_(DialogLook::label(this, sfProBoldFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      descTextView_(new NotScrollTextView(this)),
      okButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Close"))) {
  connect(okButton_, &QAbstractButton::clicked, this, &UpdateSuccessViewController::okButtonClicked);
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, 200});
  descTextView_->setFont(sfProFont(12));
  DialogLook::setTextColor(descTextView_, DialogLook::color(AppConstants::blackColorHex));
  descTextView_->setCustomAlignment(Qt::AlignHCenter);
  // Gives the message its width of 220 before changeTextDisplay measures at that width; the height
  // of 20 is replaced there.
  descTextView_->setGeometry(kMargin, kMessageTop, kWidth - 2 * kMargin, 20);
  changeTextDisplay();
  observeLanguageChanges();
}

void UpdateSuccessViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Congratulations"));
  descTextView_->setString(localize("You are using the latest version"));
  okButton_->setCustomTitle(localize("Close"));
  // Measured with the same font the constructor gave the view, so the wrapping counted is the
  // wrapping shown. A result of 20 becomes 25 with kMessageExtra, and the notice 25 + 175 = 200
  // high.
  descHeight_ = int(TextViewHelper::calculateTextViewHeight({0, 0}, descTextView_->string(), sfProFont(12),
                                                            descTextView_->width())) +
                kMessageExtra;
  setPreferredContentSize({kWidth, descHeight_ + kHeightBesidesMessage});
  layoutControls();
}

void UpdateSuccessViewController::layoutControls() {
  const int w = kWidth - 2 * kMargin;
  titleLabel_->setGeometry(kMargin, kTitleTop, w, kTitleHeight);
  descTextView_->setGeometry(kMargin, kMessageTop, w, descHeight_);
  // At a height of 200 the button starts at 200 - 36 - 32 = 132. The message ends 45 above it
  // whatever its length, since both move with descHeight_.
  okButton_->setGeometry(kMargin, preferredContentSize().height() - kButtonBottom - kButtonHeight, w, kButtonHeight);
}

void UpdateSuccessViewController::okButtonClicked() {
  ConsoleLog::info(QStringLiteral("okButtonClicked"));
  closeWindow();
}
