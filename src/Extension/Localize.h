// localize: an English text of the interface in the interface language.
// The English text is the key of the language's strings table; a language
// without a table, or a table without the entry, gives the English text
// back unchanged. The language ("currentLanguageCode") is read at every call,
// so a switch of the language reaches the next lookup without a restart.
//
// Threads: any thread.
#pragma once

#include <QString>

class Defaults;
namespace vc::kit {
class Bundle;
}

QString localize(const QString& english);
QString localize(const char* english);
// The same lookup with the language, the settings or the bundle given.
QString localize(const QString& english, const QString& languageCode, const vc::kit::Bundle& bundle);
QString localize(const QString& english, const Defaults& defaults, const vc::kit::Bundle& bundle);
