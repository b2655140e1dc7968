/*
 * Gives the paths of the user's standard folders, most of them a fixed name under the console
 * user's home. Paths are only put together as text; no folder is created or checked.
 */
#include "Tools/UserFolders.h"

#include <QDir>

#include "Platform/Paths.h"

namespace {

QString inHome(const char* name) {
  // Cleaning removes the doubled slash when the home path ends in one.
  return QDir::cleanPath(QString::fromStdString(vc::Paths::consoleUserHome()) + QLatin1Char('/') +
                         QLatin1String(name));
}

}  // namespace

const QString& desktopPathURL() {
  // The first call fixes the path, here and in the functions below, so a test must redirect the
  // home before it.
  static const QString path = inHome("Desktop");
  return path;
}

const QString& documentPathURL() {
  static const QString path = inHome("Documents");
  return path;
}

const QString& applicationPathURL() {
  static const QString path = inHome("Applications");
  return path;
}

const QString& picturePathURL() {
  static const QString path = inHome("Pictures");
  return path;
}

const QString& musicPathURL() {
  static const QString path = inHome("Music");
  return path;
}

const QString& moviePathURL() {
  static const QString path = inHome("Movies");
  return path;
}

const QString& downloadPathURL() {
  static const QString path = QDir::cleanPath(QString::fromStdString(vc::Paths::downloadsFolder()));
  return path;
}

// The ".." is resolved in the text alone, so the Preferences folder need not exist:
// "/a/Preferences/../PreferencePanes" becomes "/a/PreferencePanes".
const QString& preferencePanePathURL() {
  // Beside the mapped Preferences folder, as ~/Library/PreferencePanes is beside ~/Library/Preferences.
  static const QString path =
      QDir::cleanPath(QString::fromStdString(vc::Paths::preferencesFolder()) + QStringLiteral("/../PreferencePanes"));
  return path;
}
