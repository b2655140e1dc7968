/*
 * Paints a bare title and leaves click handling to QAbstractButton. Both setters store their value
 * and go through updateButtonAttributes(), while measuring and painting share titleFont(), so the
 * size hint fits what is drawn.
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/SelectButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

SelectButton::SelectButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  updateButtonAttributes();
}

void SelectButton::setCustomTitle(const QString& title) {
  customTitle_ = title;
  updateButtonAttributes();
}

void SelectButton::setCustomFont(const std::optional<QFont>& font) {
  customFont_ = font;
  updateButtonAttributes();
}

QFont SelectButton::titleFont() const {
  if (customFont_) return *customFont_;
  QFont system = QApplication::font();
  // Sets the size in pixels, overriding any point size of the application font.
  system.setPixelSize(kDefaultFontSize);
  return system;
}

void SelectButton::updateButtonAttributes() {
  setText(customTitle_);  // the accessible name and QAbstractButton's own text
  setFont(titleFont());
  // Tells a surrounding layout that the size hint may have changed; update() alone would only
  // repaint.
  updateGeometry();
  update();
}

QSize SelectButton::sizeHint() const {
  const QFontMetrics metrics(titleFont());
  // The padding is the total of both sides: a title 40 wide and 16 high gives 56 by 24.
  return {metrics.horizontalAdvance(customTitle_) + 16, metrics.height() + 8};
}

void SelectButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(titleFont());
  painter.setPen(titleColor());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, customTitle_);
}
