/*
 * Pins Qt to a 1x scale and makes Inter the application's font. prepare() has to run before the
 * application object is constructed, because Qt takes in these settings while starting up; apply()
 * has to run after it, because the font database needs that object. Both the default font and
 * those asked for later come from font(), so they share the same hinting and antialiasing.
 */
#include "Kit/ApplicationLook.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

namespace vc::kit::ApplicationLook {

namespace {

// Where the fonts-inter package puts the faces.
constexpr const char* kFontFolders[] = {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter"};
constexpr const char* kFaces[] = {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"};

bool loadFaces() {
  int loaded = 0;
  for (const char* face : kFaces) {
    // The first folder with a loadable copy of the face wins; going on would register the same
    // face twice.
    for (const char* folder : kFontFolders) {
      QString path = QString::fromLatin1(folder) + QLatin1Char('/') + QLatin1String(face);
      if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
        ++loaded;
        break;
      }
    }
  }
  return loaded > 0;
}

}  // namespace

void prepare() {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  qputenv("QT_FONT_DPI", "96");
  // Left set, these would let the desktop's own screen factors back in beside the values fixed
  // above.
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  // The web engine (the key finder's online page) shares its drawing
  // contexts; this can only be set before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool apply() {
  // The static keeps repeated calls from registering the faces again. When no file loads, an Inter
  // already known to the font database serves as well.
  static const bool loaded = loadFaces();
  if (!loaded && !QFontDatabase::families().contains(QLatin1String(kFontFamily))) {
    std::fprintf(stderr, "The Inter font is not installed (package fonts-inter); using the system font.\n");
    return false;
  }
  QGuiApplication::setFont(font(kDefaultFontPixels));
  return true;
}

QFont font(int pixelSize, QFont::Weight weight) {
  QFont f(QString::fromLatin1(kFontFamily));
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

}  // namespace vc::kit::ApplicationLook
