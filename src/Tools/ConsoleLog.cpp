/*
 * Both methods end in one helper that writes UTF-8 and flushes at once, so a line shows
 * immediately even through a pipe.
 */
#include "Tools/ConsoleLog.h"

#include <cstdio>

namespace {

void line(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

void ConsoleLog::error(const QString& message) { line(QStringLiteral("Error: ") + message); }

void ConsoleLog::info(const QString& message) { line(message); }
