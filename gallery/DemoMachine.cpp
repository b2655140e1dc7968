/*
 * Runs macsim once to set up a machine in a temporary folder and, when that works, points
 * MACSIM_ROOT at it and adds a run folder for the owner only.
 */
#include "DemoMachine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "Platform/ProcessRunner.h"

QString demoMachine() {
  // Static, so the folder lasts until the program exits and is then removed with its contents.
  static QTemporaryDir dir;
  static bool made = false;
  if (!made && dir.isValid()) {
    made = true;
    vc::ProcessSpec spec;
    spec.program = (QCoreApplication::applicationDirPath() + QStringLiteral("/macsim")).toStdString();
    spec.args = {"init", "--demo", "--root", (dir.path() + QStringLiteral("/mac")).toStdString()};
    if (!vc::ProcessRunner::shared().run(spec).ok()) return {};
    qputenv("MACSIM_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/mac")));
    ::mkdir((dir.path() + QStringLiteral("/run")).toLocal8Bit().constData(), 0700);
  }
  return made ? dir.path() : QString();
}
