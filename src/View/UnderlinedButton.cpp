#include "View/UnderlinedButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "Extension/FontExtension.h"
#include "View/Theme.h"

namespace {
constexpr int kDefaultFontSize = 14;
}

UnderlinedButton::UnderlinedButton(QWidget* parent)
    : QAbstractButton(parent),
      titleFont_(sfProFont(kDefaultFontSize)),
      normalTitleColor_(Theme::standard().clear),
      highlightTitleColor_(Theme::standard().clear) {
  setFocusPolicy(Qt::TabFocus);
}

void UnderlinedButton::setCustomTitle(const QString& title) {
  customTitle_ = title;
  updateGeometry();
  update();
}

void UnderlinedButton::setTitleFont(const QFont& font) {
  titleFont_ = font;
  updateGeometry();
  update();
}

void UnderlinedButton::setNormalTitleColor(const QColor& color) {
  normalTitleColor_ = color;
  update();
}

void UnderlinedButton::setHighlightTitleColor(const QColor& color) {
  highlightTitleColor_ = color;
  update();
}

QSize UnderlinedButton::sizeHint() const {
  QFontMetrics m(titleFont_);
  return QSize(m.horizontalAdvance(customTitle_), m.height());
}

void UnderlinedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The platform's own title, when a screen set one, stays visible beside ours.
  if (!text().isEmpty()) {
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
  if (customTitle_.isEmpty()) return;
  QFont font = titleFont_;
  font.setUnderline(true);
  p.setFont(font);
  p.setPen(isDown() ? highlightTitleColor_ : normalTitleColor_);
  // Laid out in the whole bounds, from the top left, wrapping as a text
  // drawn into a rectangle does; neither measured nor centred.
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, customTitle_);
}
