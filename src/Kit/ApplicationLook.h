// ApplicationLook: what every program of the interface shares so that its
// pixels are the same on every machine: a fixed 1x scale (one point of the
// design is one pixel) and the Inter font of the fonts-inter package
// in place of the system font.
//
// Threads: main thread only.
#pragma once

#include <QFont>
#include <QString>

namespace vc::kit::ApplicationLook {

inline constexpr const char* kFontFamily = "Inter";
inline constexpr int kDefaultFontPixels = 13;

// Before the QApplication is made: no scaling by the desktop's DPI or scale
// factors.
void prepare();

// After: loads Inter (regular, medium, semibold, bold) and makes it the
// application's font, without hinting. False when Inter could not be loaded;
// the platform's font then stays.
bool apply();

// Inter at a pixel size (the design's points) and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace vc::kit::ApplicationLook
