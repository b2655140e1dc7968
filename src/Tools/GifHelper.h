// GifHelper: a small page that shows one of the bundle's animated pictures
// centred and scaled to the page's height, for the progress screens.
#pragma once

#include <QString>

#include <optional>

namespace vc::kit {
class Bundle;
}

class GifHelper {
 public:
  // The page for the picture `gifNamed` (a name without extension), or
  // nullopt after printing "Gif file not found" or "Failed to read gif data"
  // to standard output. The picture travels inside the page as Base64.
  static std::optional<QString> generateHTMLString(const QString& gifNamed);
  static std::optional<QString> generateHTMLString(const QString& gifNamed, const vc::kit::Bundle& bundle);
};
