/*
 * Turns a proposed volume name into one of at most 11 characters from A-Z and 0-9, or refuses it;
 * two text tests tell a caller whether the rule applies.
 */
#include "LogicalLayer/TaskModule/FatNameRule.h"

#include <algorithm>

namespace {

constexpr size_t kMaxFatName = 11;

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return upperAscii(text).find(upperAscii(part)) != std::string::npos;
}

bool isLatinLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::optional<std::string> FatNameRule::Apply(std::string_view name) {
  std::string out = upperAscii(name);
  out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
  // Checked before the cut, so a bad character past the eleventh still refuses the name. An empty
  // name passes and stays empty.
  if (!std::all_of(out.begin(), out.end(), isLatinLetterOrDigit)) return std::nullopt;
  // "backup.disk.2024" is "BACKUPDISK2024" here and becomes "BACKUPDISK2".
  if (out.size() > kMaxFatName) out.resize(kMaxFatName);
  return out;
}

bool FatNameRule::AppliesToCurrentFileSystem(std::string_view fileSystemName) {
  return containsIgnoringCase(fileSystemName, "MS-DOS") || containsIgnoringCase(fileSystemName, "FAT)");
}

bool FatNameRule::AppliesToPersonality(std::string_view personality) {
  return containsIgnoringCase(personality, "MS-DOS") || containsIgnoringCase(personality, "FAT32");
}
