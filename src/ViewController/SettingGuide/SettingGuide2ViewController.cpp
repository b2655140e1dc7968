/*
 * Shows the second setup guide and keeps its layout in step with its texts. changeTextDisplay()
 * drives it all: it sets the localized strings, measures the instruction and the button title,
 * stores both results and then calls layoutControls(), which places the controls from those stored
 * sizes. The constructor calls it once itself, so the guide has its texts and positions before it
 * is shown. A click on the button goes through goSettingButtonClicked() to
 * openPrivacyAndSecurity().
 */
#include "ViewController/SettingGuide/SettingGuide2ViewController.h"

#include <algorithm>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Platform/Workspace.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kMargin = 30;
constexpr int kTitleTop = 24;
constexpr int kTextTop = 64;
constexpr int kTextToButton = 28;
constexpr int kButtonHeight = 32;

}  // namespace

int SettingGuide2ViewController::buttonWidth(double titleWidth) {
  // The fraction is cut off before the padding is added: a title 130.7 wide gives 130 + 24 = 154,
  // while one 80.6 wide gives 104 and is raised to 120.
  return std::max(int(titleWidth) + kButtonPadding, kMinButtonWidth);
}

SettingGuide2ViewController::SettingGuide2ViewController(QWidget* parent)
    : ContentViewController(parent),
      titleLabel_(DialogLook::label(this, sfProMediumFont(13), DialogLook::color(AppConstants::blackColorHex),
                                    Qt::AlignHCenter)),
      subTitleTextView_(new NotScrollTextView(this)),
      goSettingButton_(DialogLook::primaryButton(this, sfProMediumFont(13), QStringLiteral("Go to Settings"))) {
  connect(goSettingButton_, &QAbstractButton::clicked, this, &SettingGuide2ViewController::goSettingButtonClicked);
  DialogLook::whiteBackground(this);
  setPreferredContentSize({kWidth, kHeight});
  subTitleTextView_->setFont(sfProBoldFont(18));
  DialogLook::setTextColor(subTitleTextView_, DialogLook::color(AppConstants::blackColorHex));
  subTitleTextView_->setCustomAlignment(Qt::AlignHCenter);
  // The width must be set before changeTextDisplay(), which measures the wrapped text against it;
  // the height of 40 only holds until that call.
  subTitleTextView_->setGeometry(kMargin, kTextTop, kWidth - 2 * kMargin, 40);
  changeTextDisplay();
  observeLanguageChanges();
}

void SettingGuide2ViewController::changeTextDisplay() {
  titleLabel_->setText(localize("Allow our extension to be installed and loaded"));
  subTitleTextView_->setString(localize("Please install the extension and click 'Allow' in your Privacy & Security"));
  goSettingButton_->setCustomTitle(localize("Go to Settings"));
  // Uses the font given to the view in the constructor; the two must stay the same, or the height
  // won't match the drawn text.
  subTitleHeight_ = int(TextViewHelper::calculateTextViewHeight({0, 0}, subTitleTextView_->string(),
                                                                sfProBoldFont(18), subTitleTextView_->width())) +
                    kTextExtra;
  buttonWidth_ = buttonWidth(TextHelper::widthOfString(localize("Go to Settings"), sfProMediumFont(13)));
  layoutControls();
}

void SettingGuide2ViewController::layoutControls() {
  titleLabel_->setGeometry(0, kTitleTop, kWidth, 18);
  subTitleTextView_->setGeometry(kMargin, kTextTop, kWidth - 2 * kMargin, subTitleHeight_);
  // A 154 wide button starts at x = (420 - 154) / 2 = 133. The guide's height stays 236, so the
  // button fits while subTitleHeight_ is at most 236 - 64 - 28 - 32 = 112.
  goSettingButton_->setGeometry((kWidth - buttonWidth_) / 2, kTextTop + subTitleHeight_ + kTextToButton,
                                buttonWidth_, kButtonHeight);
}

void SettingGuide2ViewController::goSettingButtonClicked() { openPrivacyAndSecurity(); }

void SettingGuide2ViewController::openPrivacyAndSecurity() {
  // The simulated Mac's settings: opening the pane stands for the user's
  // "Allow" under the extension the system held back.
  vc::Workspace::shared().openSystemSettings(AppConstants::privacyAndSecurityURL);
}
