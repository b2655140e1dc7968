// FormatText: fills the placeholders of a localised format text. The strings
// tables hold the formats as the translators wrote them, with "%@" (a text)
// and "%d" (a whole number) taken in order, "%1$@" / "%2$d" by position, and
// "%%" for a percent sign. A placeholder without an argument stays empty.
#pragma once

#include <QString>
#include <QStringList>

QString formatText(const QString& format, const QStringList& arguments);
// Whether `format` has a placeholder for an argument.
bool hasPlaceholder(const QString& format);
