/*
 * Shows a state image with an optional title over it. Waking chooses the title colour and the face
 * by the enabled state; draw() paints the image before the title, so the text stays on top.
 */
#include "View/BuyButton.h"

#include <QFontMetricsF>
#include <QPainter>

BuyButton::BuyButton(QWidget* parent) : StateImageButton(parent) {}

BuyButton::BuyButton(const QImage& defaultImage, const QImage& hoverImage, const QImage& pressedImage,
                     const QImage& disabledImage, QWidget* parent)
    : StateImageButton(parent) {
  this->defaultImage = defaultImage;
  this->hoverImage = hoverImage;
  this->pressedImage = pressedImage;
  this->disabledImage = disabledImage;
}

void BuyButton::awakeFromNib() {
  // A missing colour for the state leaves the title colour as it is.
  const std::optional<QColor>& color = isEnabled() ? normalTitleColor : disabledTitleColor;
  if (color) setTextColor(*color);
  const QImage& face = isEnabled() ? defaultImage : disabledImage;
  // A missing image leaves the current face in place.
  if (!face.isNull()) setImage(face);
}

QSize BuyButton::sizeHint() const { return image().isNull() ? QSize(120, 40) : image().size(); }

void BuyButton::draw(QPainter& painter) {
  drawStateImage(painter);
  if (!customTitle()) return;
  QFont font = titleFontOrOwn();
  QFontMetricsF fm(font);
  QSizeF size(fm.horizontalAdvance(*customTitle()), fm.height());
  painter.setFont(font);
  painter.setPen(textColor());
  // Centres by the measured size: a 50 wide title in a 120 wide button starts at x = 35, and a
  // title wider than the button runs over both edges equally.
  QRectF at(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawText(at, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, *customTitle());
}
