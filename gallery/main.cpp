// volcraft-gallery OUT: every registered control and screen in its named
// states, as PNG files in OUT plus an index (see GalleryRenderer.h). Always
// on the offscreen platform, at a fixed 1x scale, in Inter, with settings of
// its own (never the user's), so the pictures are the same on every machine.
// Exit status 0 when every entry was written, 1 when one failed, 2 on misuse.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>

#include "GalleryRegistry.h"
#include "GalleryRenderer.h"
#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: volcraft-gallery OUT\n");
    return 2;
  }
  QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

  // Settings, logs and data of this run live in a folder of its own.
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "volcraft-gallery: cannot make a temporary folder\n");
    return 1;
  }
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The web engine's sandbox refuses to run as root.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  if (!vc::kit::ApplicationLook::apply()) return 1;
  vc::kit::QtMainQueue::install();

  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "volcraft-gallery: cannot make %s\n", qPrintable(out));
    return 1;
  }
  GalleryRegistry::instance().collect();
  GalleryReport report = renderGallery(GalleryRegistry::instance(), out);
  for (const QString& failure : report.failures) std::fprintf(stderr, "volcraft-gallery: %s\n", qPrintable(failure));
  std::printf("volcraft-gallery: %d pictures in %s\n", report.written, qPrintable(out));
  return report.failures.isEmpty() && report.written > 0 ? 0 : 1;
}
