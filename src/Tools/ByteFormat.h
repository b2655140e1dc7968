// ByteFormat: byte counts as a short number and a unit label, in decimal
// units (1 KB is 1000 bytes) up to PB; there is no 1024-based scale.
//
// formatBytes picks the largest unit up to PB whose size the count reaches
// (a negative count stays in B, unscaled), then writes the count in that
// unit with at most `decimalPlaces` fraction digits, rounding to nearest
// with ties to even, without trailing zeros, without grouping, with the
// locale's decimal separator, minus sign and digits. The rounding is done
// exactly on the decimal value (1,125 bytes is exactly 1.125 KB and writes
// 1.12; 1,015 bytes writes 1.02), and it comes after the unit is chosen, so
// 999,999 bytes writes 1000 KB, not 1 MB.
//
// Threads: any thread.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

enum class ByteUnit { B, KB, MB, GB, TB, PB };

QString rawValue(ByteUnit unit);
// Exactly one of the six labels, letter case included; anything else gives none.
std::optional<ByteUnit> byteUnitFromRawValue(const QString& raw);

struct FormattedBytes {
  QString value;
  ByteUnit unit = ByteUnit::B;
};

// Screens show "<value> <unit>" (or without the blank where a Part says so).
FormattedBytes formatBytes(int64_t bytes, int decimalPlaces = 2, const QLocale& locale = QLocale());
