// InterfaceLanguage: the switch of the interface language. Texts are looked
// up in the language named by "currentLanguageCode" at every lookup
// (localize), so a switch reaches every text looked up afterwards; screens
// that show text observe "languageChanged" and look their texts up again.
#pragma once

#include <QString>

class Defaults;
namespace vc {
class NotificationCenter;
}

namespace InterfaceLanguage {

// The code of the interface language ("en" until one is chosen).
QString currentCode(const Defaults& defaults);

// Makes languageCodes()[index] the interface language: writes
// "currentLanguageCode", then "currentLanguageIndex", then posts
// "languageChanged" (no user info) on `center`. False, and nothing written,
// for an index outside the table.
bool select(int index, Defaults& defaults, vc::NotificationCenter& center);

}  // namespace InterfaceLanguage
