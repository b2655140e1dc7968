#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

#include <QLabel>
#include <QPalette>

#include "App/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Kit/Layer.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"

namespace CloneLook {

QColor hex(const char* hex) { return colorWithHex(QString::fromLatin1(hex)); }

void styleLabel(QLabel* label, const QFont& font, const char* colorHex) {
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, hex(colorHex));
  label->setPalette(p);
}

void styleText(StaticTextView* view, const QFont& font, const char* colorHex, Qt::Alignment alignment) {
  view->setFont(font);
  QPalette p = view->palette();
  p.setColor(QPalette::Text, hex(colorHex));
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

}  // namespace CloneLook
