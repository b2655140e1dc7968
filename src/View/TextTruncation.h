// Shortening a one-line text with a trailing "…" to fit a width: the search
// both truncating controls make, from the long end, one whole character
// (grapheme) at a time, measuring every candidate afresh. They differ in how
// they measure and in what they give when not even "…" fits.
//
// Threads: main thread (fonts).
#pragma once

#include <QFont>
#include <QString>

#include <functional>

inline constexpr QChar kEllipsis(0x2026);

using TextMeasure = std::function<double(const QString&)>;

// `text` when its width is not greater than `width`; else the longest
// "first characters + …" that fits; else, when nothing fits, `text` whole
// (`wholeWhenNothingFits`) or "…" alone.
QString truncateText(const QString& text, double width, const TextMeasure& measure, bool wholeWhenNothingFits);

// The label's search: widths rounded up to whole points; nothing fitting
// leaves the text whole (the label clips it).
QString truncateForField(const QString& text, double width, const QFont& font);
// The text view's search: exact widths; nothing fitting gives "…".
QString truncateForTextView(const QString& text, double width, const QFont& font);

// `text` broken into at most `maxLines` lines of `width` (at spaces where it
// can, anywhere in a long word such as a path), joined by "\n"; when more
// would be needed, the last line is cut with "…". `cut` (when given) tells
// whether anything was left out.
QString wrapWithEllipsis(const QString& text, double width, const QFont& font, int maxLines, bool* cut = nullptr);
