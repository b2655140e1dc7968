/*
 * Looks for a known release key anywhere in the normalised name, so " BigSur 11 " becomes "bigsur
 * 11" and gives "macOS Big Sur".
 */
#include "Device/OsNameHelper.h"

#include <initializer_list>
#include <utility>

QString OsNameHelper::getWholeSystemNameWithOsName(const std::optional<QString>& name) {
  if (!name) return {};
  QString key = name->trimmed().toLower();
  using Row = std::pair<const char*, const char*>;
  // Keys must be lower case, since the name was lowered before the search; the first matching row
  // wins.
  for (const Row& row : {Row{"sequoia", "macOS Sequoia"}, Row{"sonoma", "macOS Sonoma"},
                         Row{"ventura", "macOS Ventura"}, Row{"monterey", "macOS Monterey"},
                         Row{"bigsur", "macOS Big Sur"}, Row{"catalina", "macOS Catalina"},
                         Row{"mojave", "macOS Mojave"}, Row{"sierra", "macOS Sierra"}}) {
    if (key.contains(QLatin1String(row.first))) return QString::fromLatin1(row.second);
  }
  return QStringLiteral("macOS Sonoma");
}
