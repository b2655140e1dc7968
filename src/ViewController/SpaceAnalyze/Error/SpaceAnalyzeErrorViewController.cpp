/*
 * Stacks an icon, two texts and a button in a container of fixed width, which a resize centres as
 * one block. The constructor fills the texts for error code 0; setErrorMessage() then stores the
 * real code, picks the icon and has changeTextDisplay() write the texts again. As the code is kept
 * in a field, changeTextDisplay() can be repeated without arguments.
 */
#include "ViewController/SpaceAnalyze/Error/SpaceAnalyzeErrorViewController.h"

#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Tools/MessageInfo.h"
#include "View/HighLightButton.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

using SpaceAnalyzeLook::hex;

namespace {
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;
}  // namespace

SpaceAnalyzeErrorViewController::SpaceAnalyzeErrorViewController(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SpaceAnalyzeErrorViewController"));
  containerView_ = new QWidget(this);
  iconImageView_ = new QLabel(containerView_);
  titleLabel_ = SpaceAnalyzeLook::label(containerView_, sfProBoldFont(18), hex(AppConstants::blackColorHex),
                                        Qt::AlignHCenter);
  messageLabel_ = SpaceAnalyzeLook::label(containerView_, sfProFont(13), hex(AppConstants::grayColorHex),
                                          Qt::AlignHCenter);
  closeButton_ = new HighLightButton(containerView_);
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  applyPrimaryStyle(closeButton_, sfProFont(13));
  connect(closeButton_, &QAbstractButton::clicked, this, &SpaceAnalyzeErrorViewController::closeButtonClicked);
  changeTextDisplay();
}

void SpaceAnalyzeErrorViewController::setErrorMessage(bool isExternal, int64_t errorCode) {
  // Stored before changeTextDisplay() runs, which reads the field; the other way round the message
  // would be that of the previous code.
  errorCode_ = errorCode;
  iconName_ = isExternal ? QStringLiteral("icon_external_failed") : QStringLiteral("icon_Internal_failed");
  iconImageView_->setPixmap(
      QPixmap::fromImage(vc::kit::Bundle::main().image(iconName_, QSize(kIconSide, kIconSide))));
  changeTextDisplay();
}

void SpaceAnalyzeErrorViewController::changeTextDisplay() {
  titleLabel_->setText(localize("An error occurred while space analysis"));
  messageLabel_->setText(localize(MessageInfo::getSpaceAnalyzeErrorInfoDetailMessage(errorCode_)));
  closeButton_->setCustomTitle(localize("Close"));
}

void SpaceAnalyzeErrorViewController::closeButtonClicked() {
  // Calling an empty std::function throws, so without a callback the click does nothing.
  if (closeButtonOnClick) closeButtonOnClick();
}

void SpaceAnalyzeErrorViewController::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

void SpaceAnalyzeErrorViewController::resizeEvent(QResizeEvent*) {
  const int w = kContentWidth;
  iconImageView_->setGeometry((w - kIconSide) / 2, 0, kIconSide, kIconSide);
  titleLabel_->setGeometry(0, kIconSide + 20, w, 26);
  messageLabel_->setGeometry(0, kIconSide + 20 + 26 + 8, w, 20);
  // The sum of all heights and gaps above the button: 120 + 20 + 26 + 8 + 20 + 32 = 226, which
  // makes the block 262 high.
  const int buttonTop = kIconSide + 20 + 26 + 8 + 20 + 32;
  closeButton_->setGeometry((w - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
  const int h = buttonTop + kButtonHeight;
  // The block sits 24 above the middle: in a height of 600 its top is (600 - 262) / 2 - 24 = 145.
  // From 310 downwards the top stays at 0, so that a low window cuts the button and not the icon.
  containerView_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2 - 24), w, h);
}
