/*
 * Builds the list of file systems a disk offers from two fixed tables and the disk tool's own
 * listing. parseAllFsInfo filters the listing into shared records; getSupportFsInfo then places
 * those behind freshly made records for the fixed rows. The order of the table rows is therefore
 * the order of the offer.
 */
#include "FuncLayer/LibDevMan/TwkFileSystemTable.h"

#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/LibDevMan/TwkTextMatch.h"

namespace {

struct Row {
  const char* name;
  const char* personality;
  bool encrypted;
};

constexpr Row kApfsRows[] = {{"APFS", "APFS", false},
                             {"APFS (Encrypted)", "APFS", true},
                             {"APFS (Case-sensitive)", "APFSX", false},
                             {"APFS (Case-sensitive, Encrypted)", "APFSX", true}};

constexpr Row kHfsRows[] = {{"Mac OS Extended", "HFS+", false},
                            {"Mac OS Extended (Case-sensitive)", "HFSX", false},
                            {"Mac OS Extended (Case-sensitive, Journaled)", "JHFSX", false},
                            {"Mac OS Extended (Journaled)", "JHFS+", false}};

std::shared_ptr<const TwkFileSystemInfo> make(std::optional<std::string> name, std::optional<std::string> personality,
                                              bool encrypted) {
  auto info = std::make_shared<TwkFileSystemInfo>();
  info->fsUserVisibleName = std::move(name);
  info->fsPersonality = std::move(personality);
  info->isEncrypted = encrypted;
  return info;
}

// The array's length is deduced, so a row added to a table is offered without a count to update.
template <size_t N>
void append(TwkFileSystemTable::List& list, const Row (&rows)[N]) {
  for (const Row& row : rows) list.push_back(make(row.name, row.personality, row.encrypted));
}

// An absent "Bundle" equals neither name and an absent "Personality" is searched as an empty text,
// so such an entry stays in as long as it has a bundle path.
bool isOther(const vc::PlistValue& fs) {
  const auto path = TwkPlistField::Text(fs, "BundlePath");
  if (!path || path->empty()) return false;
  const auto bundle = TwkPlistField::Text(fs, "Bundle");
  if (bundle == "apfs" || bundle == "hfs") return false;
  const auto personality = TwkPlistField::Text(fs, "Personality").value_or(std::string());
  for (const char* fat : {"FAT12", "FAT16", "FAT32"}) {
    // A substring test: "MS-DOS FAT32" is dropped, while "ExFAT" contains none of the three and
    // stays.
    if (personality.find(fat) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

std::optional<TwkFileSystemTable::List> TwkFileSystemTable::parseAllFsInfo(
    const std::optional<vc::PlistValue>& fileSystems) {
  if (!fileSystems) return std::nullopt;
  List others;
  for (const vc::PlistValue& fs : fileSystems->array()) {
    if (!isOther(fs)) continue;
    others.push_back(make(TwkPlistField::Text(fs, "UserVisibleName"), TwkPlistField::Text(fs, "Personality"), false));
  }
  return others;
}

TwkFileSystemTable::List TwkFileSystemTable::getSupportFsInfo(const std::optional<std::string>& scheme,
                                                              const std::optional<List>& others) {
  List offer;
  if (TwkTextMatch::EqualsNoCase(scheme, "GUID_partition_scheme")) append(offer, kApfsRows);
  append(offer, kHfsRows);
  // Copies only the pointers, so the records stay shared. With two others, a GUID disk gets 4 + 4
  // + 2 = 10 entries and another scheme 6; an absent list adds nothing, just like an empty one.
  if (others) offer.insert(offer.end(), others->begin(), others->end());
  return offer;
}
