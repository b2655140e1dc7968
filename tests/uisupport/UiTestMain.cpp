// main of the interface tests: the QApplication on the offscreen platform,
// at a fixed 1x scale, in Inter, with settings, logs and data in a folder of
// this run's own, so no test reads or writes the user's.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
  }
  qputenv("VOLCRAFT_HOME", QFile::encodeName(home.path() + QStringLiteral("/home")));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The web engine's sandbox refuses to run as root, as the test runner may.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  vc::kit::ApplicationLook::apply();
  vc::kit::QtMainQueue::install();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
