/*
 * Keeps the chosen language as two stored defaults, its code and its position in languageCodes(),
 * and reads back only the code.
 */
#include "App/InterfaceLanguage.h"

#include "App/Defaults.h"
#include "App/LanguageTable.h"
#include "App/NotificationNames.h"
#include "Platform/NotificationCenter.h"

namespace InterfaceLanguage {

QString currentCode(const Defaults& defaults) { return defaults.get(DefaultsKeys::currentLanguageCode); }

bool select(int index, Defaults& defaults, vc::NotificationCenter& center) {
  const auto& codes = languageCodes();
  if (index < 0 || size_t(index) >= codes.size()) return false;
  defaults.set(DefaultsKeys::currentLanguageCode, codes[size_t(index)]);
  defaults.set(DefaultsKeys::currentLanguageIndex, int64_t(index));
  // Posted last, so an observer that looks its texts up again already finds the new code.
  center.post(NotificationName::languageChanged);
  return true;
}

}  // namespace InterfaceLanguage
