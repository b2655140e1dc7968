/*
 * File-system words are turned into a Personality, and a stored kind with its flags is turned back
 * into printed names. The accepted words and the printed listing are separate tables, so a new
 * personality has to be added to both to be taken and shown. NTFS words stand in neither and come
 * in through `extra`, while names() can name an NTFS volume without it.
 */
#include "model/Personalities.h"

#include "model/Text.h"

namespace macsim::Personalities {
namespace {

struct Alias {
  const char* word;
  Personality p;
};

// The list is built once, on first use, and then shared. In the entries, the third Personality
// argument is case sensitivity and the fourth journaling, so "JHFSX" sets both. No two words are
// equal when case is ignored, so their order does not matter.
const std::vector<Alias>& aliases() {
  static const std::vector<Alias> list = {
      {"APFS", Personality("apfs")},
      {"APFSI", Personality("apfs")},
      {"APFSX", Personality("apfs", "", true)},
      {"Case-sensitive APFS", Personality("apfs", "", true)},
      {"ExFAT", Personality("exfat")},
      {"MS-DOS", Personality("msdos")},
      {"MS-DOS FAT", Personality("msdos")},
      {"FAT", Personality("msdos")},
      {"MS-DOS FAT12", Personality("msdos", "FAT12")},
      {"FAT12", Personality("msdos", "FAT12")},
      {"MS-DOS FAT16", Personality("msdos", "FAT16")},
      {"FAT16", Personality("msdos", "FAT16")},
      {"MS-DOS FAT32", Personality("msdos", "FAT32")},
      {"FAT32", Personality("msdos", "FAT32")},
      {"HFS+", Personality("hfs")},
      {"HFS", Personality("hfs")},
      {"JHFS+", Personality("hfs", "", false, true)},
      {"HFS+J", Personality("hfs", "", false, true)},
      {"Journaled HFS+", Personality("hfs", "", false, true)},
      {"HFSX", Personality("hfs", "", true)},
      {"Case-sensitive HFS+", Personality("hfs", "", true)},
      {"JHFSX", Personality("hfs", "", true, true)},
      {"JHFS+X", Personality("hfs", "", true, true)},
      {"Case-sensitive Journaled HFS+", Personality("hfs", "", true, true)},
      {"Free Space", Personality("free")},
      {"FREE", Personality("free")},
  };
  return list;
}

}  // namespace

// Built-in words are tried first, then the machine's extras, then the %TYPE% form, so an extra
// cannot change what a built-in word means.
std::optional<Personality> find(const std::string& word, const std::vector<std::string>& extra) {
  for (const Alias& a : aliases()) {
    if (Text::iequals(word, a.word)) return a.p;
  }
  for (const std::string& e : extra) {
    // Matching an extra is not enough: it must also contain "ntfs" in some case, because NTFS is
    // the one kind an extra can stand for here.
    if (Text::iequals(word, e) && Text::icontains(e, "ntfs")) return Personality("ntfs");
  }
  // The length test refuses a bare "%%", which would give an empty type. "%Apple_HFS%" becomes
  // kind "raw" with rawType "Apple_HFS", its case kept.
  if (word.size() > 2 && word.front() == '%' && word.back() == '%') {
    Personality raw("raw");
    raw.rawType = word.substr(1, word.size() - 2);
    return raw;
  }
  return std::nullopt;
}

// A kind without a branch, such as "free" or "raw", gives three empty strings. The flags matter
// for APFS and HFS, though APFS ignores journaling.
FsNames names(const std::string& kind, const std::string& fatVersion, bool caseSensitive, bool journaled) {
  if (kind == "apfs") return {caseSensitive ? "APFS (Case-sensitive)" : "APFS", caseSensitive ? "APFSX" : "APFS", "apfs"};
  if (kind == "msdos") {
    // An empty FAT version means none was recorded, and it is printed as FAT32.
    std::string v = fatVersion.empty() ? "FAT32" : fatVersion;
    return {"MS-DOS (" + v + ")", "MS-DOS " + v, "msdos"};
  }
  if (kind == "exfat") return {"ExFAT", "ExFAT", "exfat"};
  if (kind == "ntfs") return {"Windows NT File System (NTFS)", "NTFS", "ntfs"};
  if (kind == "hfs") {
    std::string user = "Mac OS Extended";
    if (caseSensitive && journaled) user += " (Case-sensitive, Journaled)";
    else if (caseSensitive) user += " (Case-sensitive)";
    else if (journaled) user += " (Journaled)";
    // With both flags set this gives "Journaled Case-sensitive HFS+", while the user-visible name
    // puts case sensitivity first.
    std::string name = std::string(journaled ? "Journaled " : "") + (caseSensitive ? "Case-sensitive " : "") + "HFS+";
    return {user, name, "hfs"};
  }
  return {};
}

std::vector<Row> table(const std::vector<std::string>& extra) {
  std::vector<Row> rows = {
      {"APFS", "APFS", "apfs", "APFSI"},
      {"Case-sensitive APFS", "APFS (Case-sensitive)", "apfs", "APFSX"},
      {"ExFAT", "ExFAT", "exfat", ""},
      {"Free Space", "Free Space", "", "FREE"},
      {"MS-DOS", "MS-DOS (FAT)", "msdos", ""},
      {"MS-DOS FAT12", "MS-DOS (FAT12)", "msdos", ""},
      {"MS-DOS FAT16", "MS-DOS (FAT16)", "msdos", ""},
      {"MS-DOS FAT32", "MS-DOS (FAT32)", "msdos", "FAT32"},
      {"HFS+", "Mac OS Extended", "hfs", ""},
      {"Case-sensitive HFS+", "Mac OS Extended (Case-sensitive)", "hfs", "HFSX"},
      {"Case-sensitive Journaled HFS+", "Mac OS Extended (Case-sensitive, Journaled)", "hfs", "JHFSX"},
      {"Journaled HFS+", "Mac OS Extended (Journaled)", "hfs", "JHFS+"},
  };
  // Extras follow the built-in rows in the order given. "NTFS" gets the bundle "ntfs" and no
  // alias.
  for (const std::string& e : extra) rows.push_back({e, "Windows NT File System (NTFS)", Text::lower(e), ""});
  return rows;
}

}  // namespace macsim::Personalities
