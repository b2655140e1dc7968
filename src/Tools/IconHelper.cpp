/*
 * Maps a release version, a release name or a wipe method to a picture name. The two release
 * lookups scan their rows in order and stop at the first hit, and the wipe lookup is a plain
 * switch. No state is kept.
 */
#include "Tools/IconHelper.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr const char* kFallback = "icon_sonoma";

using Row = std::pair<const char*, const char*>;

}  // namespace

QString IconHelper::getIconImageWithOSVersion(const std::optional<QString>& version) {
  if (!version) return QString::fromLatin1(kFallback);
  // Matching is by prefix, so "14.5" gives Sonoma, while "10.15.7" passes the rows "15" to "11"
  // and stops at "10.15". A bare "10" row would have to stand after the longer ones, or it would
  // take their versions. An empty text matches no row.
  for (const Row& row : {Row{"15", "icon_sequoia"}, Row{"14", "icon_sonoma"}, Row{"13", "icon_ventrua"},
                         Row{"12", "icon_monterey"}, Row{"11", "icon_bigsur"}, Row{"10.15", "icon_catalina"},
                         Row{"10.14", "icon_mojave"}, Row{"10.13", "icon_high_sierra"}}) {
    if (version->startsWith(QLatin1String(row.first))) return QString::fromLatin1(row.second);
  }
  return QString::fromLatin1(kFallback);
}

QString IconHelper::getIconImageWithOSName(const std::optional<QString>& name) {
  if (!name) return QString::fromLatin1(kFallback);
  QString key = name->trimmed().toLower();
  // The key may stand anywhere in the name: " macOS Sonoma " becomes "macos sonoma" and matches
  // "sonoma", and "High Sierra" is caught by "sierra".
  for (const Row& row : {Row{"sequoia", "icon_sequoia"}, Row{"sonoma", "icon_sonoma"}, Row{"ventura", "icon_ventrua"},
                         Row{"monterey", "icon_monterey"}, Row{"bigsur", "icon_bigsur"},
                         Row{"catalina", "icon_catalina"}, Row{"mojave", "icon_mojave"},
                         Row{"sierra", "icon_high_sierra"}}) {
    if (key.contains(QLatin1String(row.first))) return QString::fromLatin1(row.second);
  }
  return QString::fromLatin1(kFallback);
}

QString IconHelper::getIconImageWithWiperMethodType(DiskWiperMethodType type) {
  // There is no default label, so a compiler can warn when a new method has no case; the return
  // below serves values outside the listed ones.
  switch (type) {
    case DiskWiperMethodType::tarnwickSecureErase:
    case DiskWiperMethodType::onePassZeros:
    case DiskWiperMethodType::onePassRandom:
    case DiskWiperMethodType::russianGost:
      return QStringLiteral("icon_wiper_greeen");
    case DiskWiperMethodType::britishHMGIS5:
    case DiskWiperMethodType::uSDoD522022ME:
      return QStringLiteral("icon_wiper_blue");
    case DiskWiperMethodType::uSDoD522022MECE:
    case DiskWiperMethodType::peterGutmann:
      return QStringLiteral("icon_wiper_red");
  }
  return QStringLiteral("icon_wiper_greeen");
}
