/*
 * Shortens text by measuring ever shorter prefixes with the ellipsis attached. One search serves
 * both single-line variants, which pass in their own measuring function and fallback, and the
 * multi-line wrapper uses the text-view variant for its last line.
 */
#include "View/TextTruncation.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include "Tools/TextHelper.h"

QString truncateText(const QString& text, double width, const TextMeasure& measure, bool wholeWhenNothingFits) {
  if (measure(text) <= width) return text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = text.size();
  while (end > 0) {
    // Stepping back by grapheme keeps a surrogate pair or a letter with its combining marks from
    // being split. For "abcd" the candidates are "abc…", "ab…", "a…" and finally "…" alone, since
    // end reaches 0 inside the loop.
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

QString wrapWithEllipsis(const QString& text, double width, const QFont& font, int maxLines, bool* cut) {
  // A limit of zero or less is treated as one line.
  maxLines = std::max(maxLines, 1);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  bool left = false;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // On the last permitted line, all the remaining text goes to the truncation, not just what the
    // layout put on this line, so the cut can fall inside a word and use the full width.
    if (lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
      lines.push_back(truncateForTextView(text.mid(line.textStart()).trimmed(), width, font));
      left = true;
      break;
    }
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  if (cut) *cut = left;
  return lines.join(QLatin1Char('\n'));
}
