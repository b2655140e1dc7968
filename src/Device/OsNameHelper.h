// OsNameHelper: the marketing name of a macOS release from a short release
// name: trimmed, lower-cased, the first key it contains decides; a name that
// holds none (an empty one included) gives "macOS Sonoma", an absent one an
// empty text.
#pragma once

#include <QString>

#include <optional>

class OsNameHelper {
 public:
  static QString getWholeSystemNameWithOsName(const std::optional<QString>& name);
};
