// SpaceAnalyzeLook: what the space-analysis screens share of their look: the
// colours from hex texts, a label styled in one call, and the icon of a
// scanned entry (a folder or a document picture; the entry's own file is
// never opened for it).
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>

#include "LogicalLayer/LogicalLayerHeader/UiItem.h"

namespace SpaceAnalyzeLook {

QColor hex(const char* text, double alpha = 1.0);
// A plain-text label (names are never read as rich text) in `font` and `color`.
QLabel* label(QWidget* parent, const QFont& font, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft);
// The entry's icon at `side` pixels, at half opacity for a hidden entry.
QPixmap iconFor(const UiItem& item, int side);
// `text` cut at the tail with an ellipsis to fit `width` in `font`.
QString elided(const QString& text, const QFont& font, int width);

}  // namespace SpaceAnalyzeLook
