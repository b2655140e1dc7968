/*
 * Turns hexadecimal texts and 0 to 255 components into colours held as fractions. Components may
 * lie outside 0 to 1 while in a HexColor; toColor cuts them on the way to a QColor.
 */
#include "Extension/ColorExtension.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

namespace {

// The leading hexadecimal digits of `part` (after leading white space), as an
// unsigned 64-bit value that wraps as a 64-bit scanner's would.
double scanHex(QStringView part) {
  qsizetype i = 0;
  while (i < part.size() && part[i].isSpace()) ++i;
  std::uint64_t value = 0;
  for (; i < part.size(); ++i) {
    int digit = QChar(part[i]).toLatin1();
    // Lower-case letters do not count as digits, so the caller must upper-case the text first.
    int v = digit >= '0' && digit <= '9' ? digit - '0' : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10 : -1;
    if (v < 0) break;
    value = value * 16 + std::uint64_t(v);
  }
  return double(value);
}

}  // namespace

QColor HexColor::toColor() const {
  // RGB(300, 0, 0) holds a red of about 1.18, which becomes 1 here.
  auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
  return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(alpha));
}

// "#FF8000" gives 255/255, 128/255 and 0. Short texts are filled with zeros on the right, not
// doubled: "FFF" is read as "FFF000".
HexColor colorWithHex(const QString& text, double alpha) {
  QString s = text.trimmed().toUpper();
  if (s.startsWith(QLatin1String("0X"))) s.remove(0, 2);
  if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
  while (s.size() < 6) s.append(QLatin1Char('0'));
  QStringView v(s);
  return {scanHex(v.mid(0, 2)) / 255.0, scanHex(v.mid(2, 2)) / 255.0, scanHex(v.mid(4)) / 255.0, alpha};
}

HexColor RGB(double red, double green, double blue) { return RGBA(red, green, blue, 1.0); }

HexColor RGBA(double red, double green, double blue, double alpha) {
  // Alpha is already a fraction and is not divided.
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

QColor randomColor() {
  auto* g = QRandomGenerator::global();
  // generateDouble() stays within [0, 1), so no clamping is needed.
  return QColor::fromRgbF(float(g->generateDouble()), float(g->generateDouble()), float(g->generateDouble()), 1.0f);
}
