#include "View/TextTruncation.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include "Tools/TextHelper.h"

QString truncateText(const QString& text, double width, const TextMeasure& measure, bool wholeWhenNothingFits) {
  if (measure(text) <= width) return text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = text.size();
  while (end > 0) {
    graphemes.setPosition(end);
    end = graphemes.toPreviousBoundary();
    if (end < 0) end = 0;
    QString candidate = text.left(end) + kEllipsis;
    if (measure(candidate) <= width) return candidate;
  }
  return wholeWhenNothingFits ? text : QString(kEllipsis);
}

QString truncateForField(const QString& text, double width, const QFont& font) {
  return truncateText(text, width, [&font](const QString& t) { return TextHelper::widthOfString(t, font); }, true);
}

QString truncateForTextView(const QString& text, double width, const QFont& font) {
  QFontMetricsF metrics(font);
  return truncateText(text, width, [&metrics](const QString& t) { return metrics.horizontalAdvance(t); }, false);
}
