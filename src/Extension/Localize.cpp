/*
 * The shorter overloads convert the text or fill in the standard settings and main bundle; all
 * lead to the one that asks the bundle, where value_or() covers a missing entry.
 */
#include "Extension/Localize.h"

#include "Shared/Defaults.h"
#include "Kit/Bundle.h"

QString localize(const QString& english, const QString& languageCode, const vc::kit::Bundle& bundle) {
  return bundle.localizedString(english, languageCode).value_or(english);
}

QString localize(const QString& english, const Defaults& defaults, const vc::kit::Bundle& bundle) {
  return localize(english, defaults.get(DefaultsKeys::currentLanguageCode), bundle);
}

QString localize(const QString& english) { return localize(english, Defaults::standard(), vc::kit::Bundle::main()); }

QString localize(const char* english) { return localize(QString::fromUtf8(english)); }
