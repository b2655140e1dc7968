/*
 * Builds the dialogs' labels and buttons ready for use, so callers only place them and connect
 * their actions. Colours go through color(), while the button fills and borders come from the
 * shared style helpers.
 */
#include "ViewController/Dialogs/DialogLook.h"

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/ViewExtension.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/UnderlinedButton.h"

namespace DialogLook {

QColor color(const char* hex, double alpha) { return colorWithHex(QString::fromLatin1(hex), alpha); }

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  // Labels draw with WindowText and text-entry widgets with Text; setting both lets one call serve
  // either kind.
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::Text, color);
  widget->setPalette(p);
}

QLabel* label(QWidget* parent, const QFont& font, const QColor& textColor, Qt::Alignment alignment) {
  auto* l = new QLabel(parent);
  // Markup characters in a title or message show as they are instead of being read as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  // Vertical centring is added here, so callers pass just the horizontal part.
  l->setAlignment(alignment | Qt::AlignVCenter);
  setTextColor(l, textColor);
  return l;
}

void whiteBackground(QWidget* view) { setBackGroundColor(view, color(AppConstants::whiteBgHex)); }

HighLightButton* primaryButton(QWidget* parent, const QFont& font, const QString& title) {
  auto* b = new HighLightButton(parent);
  b->setFocusPolicy(Qt::NoFocus);
  applyPrimaryStyle(b, font);
  b->setCustomTitle(title);
  b->setEnabled(true);
  return b;
}

BorderButton* secondaryButton(QWidget* parent, const QFont& font, const QString& title) {
  auto* b = new BorderButton(parent);
  b->setFocusPolicy(Qt::NoFocus);
  applySecondaryStyle(b, font);
  b->setCustomTitle(title);
  b->setEnabled(true);
  return b;
}

// Adds 4 to the width only: a hint of 80 by 16 becomes 84 by 16.
QSize linkSize(const UnderlinedButton* link) { return link->sizeHint() + QSize(4, 0); }

}  // namespace DialogLook
