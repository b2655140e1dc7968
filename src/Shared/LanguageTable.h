// LanguageTable: the ten interface languages. The position of a code in
// languageCodes() is the tag of its item in the language menu and the value
// kept in "currentLanguageIndex"; each code names the language's strings
// table in the resources. Built once, on first use (safe from any thread).
#pragma once

#include <QString>

#include <map>
#include <vector>

const std::vector<QString>& languageCodes();
// Code -> English name of the language; a code it lacks has no entry
// ("pt" is not "pt-PT").
const std::map<QString, QString>& languageMaps();
