#include "FuncLayer/LibDevOp/TwkArgCheck.h"

#include <initializer_list>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Index just past the digits that start at `from`; `from` when there are none.
size_t skipDigits(std::string_view text, size_t from) {
  while (from < text.size() && isDigit(text[from])) ++from;
  return from;
}

// Length of the whole-disk part ("disk" and digits) of a valid identifier, or 0.
size_t wholeDiskLength(std::string_view id) {
  if (id.size() < 5 || !equalsIgnoringCase(id.substr(0, 4), "disk")) return 0;
  const size_t disk = skipDigits(id, 4);
  if (disk == 4) return 0;
  if (disk == id.size()) return disk;
  if (lower(id[disk]) != 's') return 0;
  const size_t slice = skipDigits(id, disk + 1);
  return slice > disk + 1 && slice == id.size() ? disk : 0;
}

bool isOneOf(TwkArg name, std::initializer_list<std::string_view> accepted) {
  if (!name) return false;
  for (std::string_view candidate : accepted) {
    if (equalsIgnoringCase(*name, candidate)) return true;
  }
  return false;
}

}  // namespace

bool checkIdentiferValid(TwkArg identifier) { return identifier && wholeDiskLength(*identifier) > 0; }

bool checkFileSystemValid(TwkArg fileSystem) {
  return isOneOf(fileSystem, {"HFS+", "HFSX", "JHFSX", "JHFS+", "APFS", "APFSI", "APFSX", "FAT32", "ExFAT",
                              "tarnwick_NTFS"});
}

bool checkVolumeFsValid(TwkArg format) { return isOneOf(format, {"APFS", "APFSI", "APFSX"}); }

bool checkPartionMapValid(TwkArg partitionMap) { return !partitionMap || isOneOf(partitionMap, {"APM", "MBR", "GPT"}); }

std::optional<std::string> getContainerIdetifier(TwkArg identifier) {
  if (!identifier) return std::nullopt;
  const size_t length = wholeDiskLength(*identifier);
  if (length == 0) return std::nullopt;
  return std::string(identifier->substr(0, length));
}
