// The interface's fonts: one family (Inter, in place of the platform's
// SF Pro Text) in four weights, at a size in points, which are pixels here.
// When the family is not installed, the regular weight falls back to the
// system font and the other three to the bold system font, at that size.
//
// Threads: main thread (fonts need the application).
#pragma once

#include <QFont>

QFont sfProFont(double size);
QFont sfProMediumFont(double size);
QFont sfProSemibold(double size);
QFont sfProBoldFont(double size);

// The font of `weight` at `size` from the family when `installed`, else the
// fallback above.
QFont interfaceFont(double size, QFont::Weight weight, bool installed);
