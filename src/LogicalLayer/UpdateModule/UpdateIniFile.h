// UpdateIniFile: the update-information file, an INI text read as UTF-8.
//
// Lines end at line feeds and are trimmed of blanks and line ends; empty
// lines and lines starting with ";" are skipped. "[name]" opens a section;
// "key=value" inside a section stores the pair (the key trimmed of blanks and
// tabs, the value everything after the first "=", unchanged). Pairs before
// the first section and lines without "=" are ignored. A later key replaces
// an earlier one; a later section of the same name replaces the earlier one
// whole. Names are matched exactly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace UpdateIniFile {

using Section = std::map<std::string, std::string>;
using Sections = std::map<std::string, Section>;

Sections parse(std::string_view text);
// Nothing when the file cannot be read, is larger than 1 MiB or is not UTF-8
// (then the system log says "Error reading file: …").
std::optional<Sections> parseFile(const std::string& path);
// The text with one double quote removed at its very start and one at its
// very end, where present.
std::string withoutOuterQuotes(std::string text);

}  // namespace UpdateIniFile
