/*
 * Picks a font for a size and weight: the four named functions go through named(), which checks
 * for the family once and passes the answer to interfaceFont(), where the choice between family
 * and system font is made.
 */
#include "Extension/FontExtension.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

#include "Kit/ApplicationLook.h"

namespace {

bool familyInstalled() {
  // Asked once the application's fonts are loaded (the first font asked for).
  static const bool installed =
      QFontDatabase::families().contains(QLatin1String(vc::kit::ApplicationLook::kFontFamily));
  return installed;
}

}  // namespace

QFont interfaceFont(double size, QFont::Weight weight, bool installed) {
  // Rounds to whole pixels, so 12.5 gives 13, and keeps at least 1 because setPixelSize() needs a
  // size above zero.
  int pixels = std::max(1, int(std::lround(size)));
  if (installed) return vc::kit::ApplicationLook::font(pixels, weight);
  QFont system = QGuiApplication::font();
  system.setPixelSize(pixels);
  system.setWeight(weight == QFont::Normal ? QFont::Normal : QFont::Bold);
  return system;
}

namespace {
QFont named(double size, QFont::Weight weight) { return interfaceFont(size, weight, familyInstalled()); }
}  // namespace

QFont sfProFont(double size) { return named(size, QFont::Normal); }
QFont sfProMediumFont(double size) { return named(size, QFont::Medium); }
QFont sfProSemibold(double size) { return named(size, QFont::DemiBold); }
QFont sfProBoldFont(double size) { return named(size, QFont::Bold); }
