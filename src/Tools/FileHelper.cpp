/*
 * Appends in two steps: make sure the file exists, then open it anew in append mode and write the
 * line.
 */
#include "Tools/FileHelper.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

bool FileHelper::appendStringToFile(const QString& string, const QString& filePath) {
  if (filePath.isEmpty()) {
    say(QStringLiteral("Invalid file path provided."));
    return false;
  }
  if (!QFileInfo::exists(filePath)) {
    QFile created(filePath);
    // NewOnly makes this open fail, rather than truncate, if the file appeared after the check
    // above.
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      say(QStringLiteral("Failed to create file at path: ") + filePath);
      return false;
    }
  }
  QFile file(filePath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    say(QStringLiteral("Failed to open file for writing."));
    return false;
  }
  QByteArray line = string.toUtf8() + '\n';
  // Both sides count encoded bytes: a two-byte letter and its line feed make 3.
  return file.write(line) == line.size();
}
