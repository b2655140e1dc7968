/*
 * Loads the picture and an initial text once, then places both afresh on every resize, with the
 * picture centred vertically and the text filling the rest.
 */
#include "ViewController/Feedback/View/EmailInvalidView.h"

#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Kit/ImageView.h"
#include "ViewController/Dialogs/DialogLook.h"

namespace {

constexpr int kIconSide = 14;
constexpr int kIconToText = 6;

}  // namespace

EmailInvalidView::EmailInvalidView(QWidget* parent)
    : View(parent),
      iconImageView_(new vc::kit::ImageView(this)),
      titleLabel_(DialogLook::label(this, sfProFont(12), DialogLook::color(kTextHex), Qt::AlignLeft)) {
  loadImage(iconImageView_, QString::fromLatin1(kIcon));
  titleLabel_->setText(QStringLiteral("Email is invalid"));
}

void EmailInvalidView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  iconImageView_->setGeometry(0, (height() - kIconSide) / 2, kIconSide, kIconSide);
  // The text starts at 14 + 6 = 20, so a view 670 wide gives it 650. The floor of 0 avoids a
  // negative width in a view narrower than 20.
  titleLabel_->setGeometry(kIconSide + kIconToText, 0, std::max(0, width() - kIconSide - kIconToText), height());
}
