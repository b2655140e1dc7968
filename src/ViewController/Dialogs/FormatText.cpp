/*
 * Expands a format in one pass from left to right, and finds out whether it has placeholders by
 * expanding it with a marker and looking for that marker.
 */
#include "ViewController/Dialogs/FormatText.h"

namespace {

// Reads "N$" at `i` (digits then '$'); the position from 1, or 0 when absent.
int positionAt(const QString& format, qsizetype& i) {
  qsizetype j = i;
  // The bound keeps the number from overflowing: "12345$" stops at the 5 and counts as no
  // position.
  int n = 0;
  while (j < format.size() && format[j].isDigit() && n < 1000) n = n * 10 + format[j++].digitValue();
  if (j == i || j >= format.size() || format[j] != QLatin1Char('$')) return 0;
  i = j + 1;
  return n;
}

}  // namespace

QString formatText(const QString& format, const QStringList& arguments) {
  QString out;
  out.reserve(format.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    qsizetype j = i + 1;
    if (format[j] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i = j;
      continue;
    }
    const int position = positionAt(format, j);
    if (j < format.size() && (format[j] == QLatin1Char('@') || format[j] == QLatin1Char('d'))) {
      // A position leaves `next` alone, so "%2$@ %@" with a and b gives "b a".
      const qsizetype index = position > 0 ? position - 1 : next++;
      if (index < arguments.size()) out += arguments[index];
      i = j;
      continue;
    }
    // An unknown "%x" keeps its percent sign.
    out += format[i];
  }
  return out;
}

bool hasPlaceholder(const QString& format) {
  const QString marker(QChar(1));
  return formatText(format, {marker}).contains(marker);
}
