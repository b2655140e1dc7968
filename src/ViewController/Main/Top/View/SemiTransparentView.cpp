/*
 * Paints a left-to-right fade in the panel's colour and lets mouse events through to whatever lies
 * beneath.
 */
#include "ViewController/Main/Top/View/SemiTransparentView.h"

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"

SemiTransparentView::SemiTransparentView(QWidget* parent) : vc::kit::View(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

vc::kit::NibObjects SemiTransparentView::makeNib() {
  return vc::kit::NibObjects::of(std::make_unique<SemiTransparentView>());
}

void SemiTransparentView::draw(QPainter& painter) {
  const QColor panel = colorWithHex(QString::fromLatin1(AppConstants::diskInfoBgHex));
  QLinearGradient fade(0, 0, width(), 0);
  // Both stops share the same red, green and blue; only the alpha rises, reaching about half in
  // the middle.
  fade.setColorAt(0, QColor(panel.red(), panel.green(), panel.blue(), 0));
  fade.setColorAt(1, panel);
  painter.fillRect(rect(), fade);
}
