/*
 * Finds a GIF in a bundle, encodes it and sets it into a fixed HTML page, so the page needs no
 * file access when it is shown. The short overload only supplies the main bundle.
 */
#include "Tools/GifHelper.h"

#include <QFile>

#include <cstdio>

#include "Kit/Bundle.h"

namespace {

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

std::optional<QString> GifHelper::generateHTMLString(const QString& gifNamed) {
  return generateHTMLString(gifNamed, vc::kit::Bundle::main());
}

std::optional<QString> GifHelper::generateHTMLString(const QString& gifNamed, const vc::kit::Bundle& bundle) {
  QString path = bundle.pathForResource(gifNamed, QStringLiteral("gif"));
  if (path.isEmpty()) {
    say("Gif file not found");
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    say("Failed to read gif data");
    return std::nullopt;
  }
  // The whole file is held in memory, and Base64 makes 4 characters of every 3 bytes: 300 KB of
  // picture become 400 KB of text.
  QString base64 = QString::fromLatin1(file.readAll().toBase64());
  // %1 is the only place arg fills; the percent signs in the style values are left alone because
  // no digit follows them.
  return QStringLiteral(
             "<html>\n"
             "<body style=\"margin: 0; padding: 0; overflow: hidden; display: flex; justify-content: center; "
             "align-items: center; height: 100vh;\">\n"
             "<img src=\"data:image/gif;base64,%1\" style=\"height: 100%; width: auto; user-drag: none; "
             "pointer-events: none;\" />\n"
             "</body>\n"
             "</html>")
      .arg(base64);
}
