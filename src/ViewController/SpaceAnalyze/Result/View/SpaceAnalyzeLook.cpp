/*
 * Stateless helpers that the panels, list rows and treemap tiles use for colours, labels, icons
 * and shortened text. Nothing is cached here: iconFor renders a new pixmap on each call, also when
 * a paint method calls it.
 */
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeLook.h"

#include <QFontMetrics>
#include <QPainter>

#include "Extension/ColorExtension.h"
#include "Kit/Bundle.h"

namespace SpaceAnalyzeLook {

QColor hex(const char* text, double alpha) { return colorWithHex(QString::fromLatin1(text), alpha); }

QLabel* label(QWidget* parent, const QFont& font, const QColor& color, Qt::Alignment alignment) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  // Vertical centring is added here, so callers pass only the horizontal part.
  l->setAlignment(alignment | Qt::AlignVCenter);
  return l;
}

QPixmap iconFor(const UiItem& item, int side) {
  const QString name = item.type == 1 ? QStringLiteral("icon_file_folder") : QStringLiteral("icon_file_document");
  const QImage image = vc::kit::Bundle::main().image(name, QSize(side, side));
  QPixmap out(side, side);
  // A new QPixmap starts with undefined content, so it is cleared before the icon is blended onto
  // it.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setOpacity(item.isH ? 0.5 : 1.0);
  painter.drawImage(QRect(0, 0, side, side), image);
  return out;
}

QString elided(const QString& text, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

}  // namespace SpaceAnalyzeLook
