#include "ViewController/Main/Bottom/BitLocker/PopWindow/BitLockerUnderlinedButton.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "Extension/FontExtension.h"

BitLockerUnderlinedButton::BitLockerUnderlinedButton(QWidget* parent)
    : QAbstractButton(parent), titleFont_(sfProFont(kDefaultFontSize)) {
  setFocusPolicy(Qt::TabFocus);
}

void BitLockerUnderlinedButton::setCustomTitle(const QString& title) {
  customTitle_ = title;
  updateGeometry();
  update();
}

void BitLockerUnderlinedButton::setTitleFont(const QFont& font) {
  titleFont_ = font;
  updateGeometry();
  update();
}

void BitLockerUnderlinedButton::setNormalTitleColor(const QColor& color) {
  normalTitleColor_ = color;
  update();
}

void BitLockerUnderlinedButton::setHighlightTitleColor(const QColor& color) {
  highlightTitleColor_ = color;
  update();
}

QSize BitLockerUnderlinedButton::sizeHint() const {
  QFontMetricsF m(titleFont_);
  return QSize(int(std::ceil(m.horizontalAdvance(customTitle_))), int(std::ceil(m.height())));
}

void BitLockerUnderlinedButton::paintEvent(QPaintEvent*) {
  if (customTitle_.isEmpty()) return;
  QPainter p(this);
  QFont font = titleFont_;
  font.setUnderline(true);
  p.setFont(font);
  p.setPen(isDown() ? highlightTitleColor_ : normalTitleColor_);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, customTitle_);
}
