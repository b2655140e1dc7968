/*
 * Draws a button from a background fill, a picture at the left and a title held by a child field.
 * awakeFromNib must run after construction, because it styles the field and shows it. The setters
 * store a value and ask for a repaint; draw then reads the stored values, paints, and brings the
 * field's text and place up to date.
 */
#include "View/AbilityButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ViewExtension.h"
#include "Kit/Bundle.h"

AbilityButton::AbilityButton(QWidget* parent) : vc::kit::Button(parent), textfield_(new CanTruncatedTextField(this)) {
  setFocusPolicy(Qt::NoFocus);
  textfield_->hide();  // until awakeFromNib installs it
}

void AbilityButton::setCustomTitle(std::optional<QString> title) {
  customTitle_ = std::move(title);
  setToolTip(customTitle_.value_or(QString()));
  update();
}

void AbilityButton::setLeftSpace(double space) {
  leftSpace_ = space;
  update();
}

void AbilityButton::setBetweenSpace(double space) {
  betweenSpace_ = space;
  update();
}

void AbilityButton::setNormalBackgroundColor(const QColor& color) {
  normal_ = color;
  update();
}

void AbilityButton::setHighlightBackgroundColor(const QColor& color) {
  highlight_ = color;
  update();
}

void AbilityButton::setState(bool on) {
  on_ = on;
  update();
}

// With a left space of 10, an image of 20 and a gap of 5, the title starts at 35. Its right edge
// stays at kDesignWidth - righttSpace whatever the image, and does not follow the button's current
// width.
QRectF AbilityButton::titleFrame(double leftSpace, double imageWidth, double betweenSpace, double height) {
  double x = leftSpace + imageWidth + betweenSpace;
  return {x, 0, kDesignWidth - leftSpace - imageWidth - betweenSpace - righttSpace, height};
}

void AbilityButton::awakeFromNib() {
  setText(QString());
  setBackGroundColor(textfield_, QColor(Qt::transparent));
  textfield_->setCustomFont(titleFont);
  textfield_->setCustomTextColor(titleColor);
  textfield_->setCustomAlignment(Qt::AlignLeft);
  // A first placement from the standard measures; draw replaces it once the real image width and
  // the stored spaces are known.
  textfield_->setGeometry(titleFrame(AppConstants::abilityButtonLeftSpace, AppConstants::abilityButtonImageWidth,
                                     AppConstants::abilityButtonBetweenSpace, height())
                              .toRect());
  textfield_->setTextWithEllipsis(customTitle_.value_or(QString()));
  textfield_->show();
}

QImage AbilityButton::shownImage() const {
  // An image therefore implies a title, which is what lets draw dereference customTitle_ after its
  // null check.
  if (!customTitle_ || !imageName) return {};
  return vc::kit::Bundle::main().image(*imageName, imageSize.value_or(QSize()));
}

void AbilityButton::draw(QPainter& painter) {
  painter.fillRect(rect(), on_ ? highlight_ : normal_);
  QImage image = shownImage();
  // Without an image only the background is painted, and the field keeps its last text and place.
  if (image.isNull()) return;
  // Centred vertically: a 24 high image in a 40 high button starts at 8.
  QPointF at(leftSpace_, (height() - image.height()) / 2.0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(at, image);
  // Refill only a changed title: refilling repaints the field, and with it
  // this button beneath, so doing it on every drawing never settles.
  if (textfield_->toolTip() != *customTitle_) textfield_->setTextWithEllipsis(*customTitle_);
  // Rounded to whole pixels before comparing, since a widget's geometry is whole and a fractional
  // frame could differ from it on every drawing.
  QRect frame = titleFrame(leftSpace_, image.width(), betweenSpace_, height()).toRect();
  if (textfield_->geometry() != frame) textfield_->setGeometry(frame);
}

// The ordinary push button's click, unless disabled.
void AbilityButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  // Goes straight to QAbstractButton, passing over vc::kit::Button; release and move do the same,
  // so one click is handled by one class throughout.
  QAbstractButton::mousePressEvent(event);
}

void AbilityButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  QAbstractButton::mouseReleaseEvent(event);
}

void AbilityButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  QAbstractButton::mouseMoveEvent(event);
}
