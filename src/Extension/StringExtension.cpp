/*
 * Stateless helpers that return a new text or a verdict and leave their argument untouched; the
 * e-mail pattern is built once and reused by later calls.
 */
#include "Extension/StringExtension.h"

#include <QRegularExpression>

QString removingWhitespaces(const QString& text) {
  QString out = text;
  for (const char* gone : {" ", ":", "\"", "\n", "\t", "\r"}) out.remove(QLatin1String(gone));
  return out;
}

QString trimmingWhitespaces(const QString& text) { return text.trimmed(); }

bool isValidEmail(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}$"));
  // $ would also match before a final line feed; the whole text must match.
  return pattern.match(text).hasMatch() && !text.endsWith(QLatin1Char('\n'));
}

QString formatDiskFormat(const QString& name) {
  qsizetype open = name.indexOf(QLatin1Char('('));
  if (open < 0) return name;
  qsizetype close = name.indexOf(QLatin1Char(')'));
  if (close < 0 || close < open) return name;
  // For "MS-DOS (FAT32)" open is 7 and close is 13, so 5 characters are taken from position 8.
  return name.mid(open + 1, close - open - 1);
}
