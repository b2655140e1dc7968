// InterfaceLanguage: the switch of the interface language. Texts are looked
// up in the language named by "currentLanguageCode" at every lookup
// (localize), so a switch reaches every text looked up afterwards; screens
// that show text observe "languageChanged" and look their texts up again.
#pragma once

#include <QString>

#include <functional>

#include "Platform/NotificationCenter.h"

class Defaults;
class QObject;

namespace InterfaceLanguage {

// The code of the interface language ("en" until one is chosen).
QString currentCode(const Defaults& defaults);

// Makes languageCodes()[index] the interface language: writes
// "currentLanguageCode", then "currentLanguageIndex", then posts
// "languageChanged" (no user info) on `center`. False, and nothing written,
// for an index outside the table.
bool select(int index, Defaults& defaults, vc::NotificationCenter& center);

// Runs `retitle` on the main thread after every "languageChanged" of the
// default center, until the token goes or `screen` (a main-thread object)
// is destroyed. A post on the main thread retitles at once; one from another
// thread at a later turn of the main loop.
[[nodiscard]] vc::ObserverToken observeChanges(QObject* screen, std::function<void()> retitle);

}  // namespace InterfaceLanguage
