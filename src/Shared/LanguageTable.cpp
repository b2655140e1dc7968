/*
 * Holds the language codes and their English names in two tables that share the same keys.
 */
#include "Shared/LanguageTable.h"

const std::vector<QString>& languageCodes() {
  // Saved indexes rely on this order: 1 must stay "en".
  static const std::vector<QString> codes = {"de", "en", "es", "fr", "it", "pt-PT", "ko", "ja", "zh-Hant", "zh-Hans"};
  return codes;
}

const std::map<QString, QString>& languageMaps() {
  static const std::map<QString, QString> names = {
      {"de", "German"},  {"en", "English"},    {"es", "Spanish"},      {"fr", "French"},       {"it", "Italian"},
      {"pt-PT", "Portuguese"}, {"ko", "Korean"}, {"ja", "Japanese"}, {"zh-Hant", "ChineseTrad"}, {"zh-Hans", "ChineseSimp"}};
  return names;
}
