#include "Tools/ByteFormat.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 6> kLabels = {"B", "KB", "MB", "GB", "TB", "PB"};

using u128 = unsigned __int128;

u128 pow10(int n) {
  u128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

QString digits(u128 v) {
  if (v == 0) return QStringLiteral("0");
  QString s;
  while (v > 0) {
    s.prepend(QChar(char16_t(u'0' + int(v % 10))));
    v /= 10;
  }
  return s;
}

// The plain "1234.5" form in the locale's own signs and digits.
QString localized(const QString& plain, bool negative, const QLocale& locale) {
  QString zero = locale.zeroDigit();
  QString out = negative ? locale.negativeSign() : QString();
  for (QChar c : plain) {
    if (c == QLatin1Char('.')) {
      out += locale.decimalPoint();
    } else if (zero.size() == 1) {
      out += QChar(char16_t(zero.at(0).unicode() + (c.unicode() - u'0')));
    } else {
      out += c;  // a zero digit outside the basic plane: keep Latin digits
    }
  }
  return out;
}

}  // namespace

QString rawValue(ByteUnit unit) { return QString::fromLatin1(kLabels[size_t(unit)]); }

std::optional<ByteUnit> byteUnitFromRawValue(const QString& raw) {
  for (size_t i = 0; i < kLabels.size(); ++i) {
    if (raw == QLatin1String(kLabels[i])) return ByteUnit(i);
  }
  return std::nullopt;
}

FormattedBytes formatBytes(int64_t bytes, int decimalPlaces, const QLocale& locale) {
  if (bytes < 0) {
    uint64_t magnitude = uint64_t(0) - uint64_t(bytes);
    return {localized(digits(magnitude), true, locale), ByteUnit::B};
  }
  int unit = 0;
  while (unit < int(kLabels.size()) - 1 && u128(bytes) >= pow10(3 * (unit + 1))) ++unit;
  // The value is bytes / 10^(3*unit): it has at most 3*unit fraction digits,
  // so more places than that change nothing.
  int places = std::clamp(decimalPlaces, 0, 3 * unit);
  u128 den = pow10(3 * unit - places);
  u128 scaled = u128(bytes) / den;
  u128 rest = u128(bytes) % den;
  if (2 * rest > den || (2 * rest == den && (scaled & 1))) ++scaled;  // nearest, ties to even
  u128 whole = scaled / pow10(places);
  QString fraction = digits(scaled % pow10(places) + pow10(places)).mid(1);  // zero-padded
  while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  QString plain = digits(whole);
  if (!fraction.isEmpty()) plain += QLatin1Char('.') + fraction;
  return {localized(plain, false, locale), ByteUnit(unit)};
}
