// IconHelper: the names of the pictures of a macOS release and of a wipe
// method. Every operation gives a name; anything unknown falls back to the
// Sonoma picture. The Ventura picture's name is "icon_ventrua".
#pragma once

#include <QString>

#include <optional>

#include "Shared/SharedEnums.h"

class IconHelper {
 public:
  // By the version's first characters ("15" Sequoia ... "10.13" High Sierra).
  static QString getIconImageWithOSVersion(const std::optional<QString>& version);
  // By a short release name: trimmed, lower-cased, first key it contains.
  static QString getIconImageWithOSName(const std::optional<QString>& name);
  static QString getIconImageWithWiperMethodType(DiskWiperMethodType type);
};
