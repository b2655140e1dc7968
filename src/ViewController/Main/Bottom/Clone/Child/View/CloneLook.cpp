/*
 * Applies fonts, palettes, layer colours and geometry to widgets the caller passes in, and paints
 * the round sign. Nothing is kept between calls, so a style can be applied again at any time.
 * Widgets are used unchecked and must not be null.
 */
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Kit/Layer.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "View/CustomProgressView.h"
#include "View/StaticTextViews.h"

namespace CloneLook {

QColor hex(const char* hex) { return colorWithHex(QString::fromLatin1(hex)); }

void styleProgress(CustomProgressView* view) {
  view->setBgColor(hex("#E1E6E6"));
  view->setProgressColor(hex("#057AFF"));
  view->setCustomHeight(6);
  view->layer().setCornerRadius(AppConstants::radius3);
  view->layer().setMasksToBounds(true);
}

void styleLabel(QLabel* label, const QFont& font, const char* colorHex) {
  label->setFont(font);
  // Editing a copy of the current palette keeps the label's other colour roles as they were.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, hex(colorHex));
  label->setPalette(p);
}

void styleText(StaticTextView* view, const QFont& font, const char* colorHex, Qt::Alignment alignment) {
  view->setFont(font);
  QPalette p = view->palette();
  p.setColor(QPalette::Text, hex(colorHex));
  // Base is the role a text view fills its ground with. Clearing it, and turning off the
  // viewport's own fill below, lets the parent's background show through.
  p.setColor(QPalette::Base, Qt::transparent);
  view->setPalette(p);
  view->viewport()->setAutoFillBackground(false);
  view->setWordWrapMode(QTextOption::WordWrap);
  view->setAlignment(alignment);
}

void stylePrimary(HighLightButton* button, const QFont& font, const QString& title) {
  applyPrimaryStyle(button, font);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCustomTitle(title);
  button->setEnabled(true);
}

void whiteGround(QWidget* view) { vc::kit::Layer::of(view).setBackgroundColor(QColor(Qt::white)); }

QImage sign(const char* colorHex, QChar mark) {
  QImage image(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hex(colorHex));
  p.drawEllipse(QRectF(0, 0, 32, 32));
  p.setPen(Qt::white);
  p.setFont(sfProBoldFont(22));
  p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString(mark));
  return image;
}

void layoutStepRow(std::initializer_list<QLabel*> labels, int x, int y) {
  for (QLabel* l : labels) {
    // Rounding up and adding 2 px keeps the last letter from being cut: a measured 61.3 becomes 62
    // + 2 = 64. Text and font must be set before this call, and a later change of either needs a
    // new one.
    const int w = int(std::ceil(TextHelper::widthOfString(l->text(), l->font()))) + 2;
    l->setGeometry(x, y, w, 18);
    // The parameter serves as the running position: from x = 20, a label 64 wide puts the next one
    // at 92.
    x += w + 8;
  }
}

}  // namespace CloneLook
