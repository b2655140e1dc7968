// VolumeNames: what a volume name may be on each file system, and the label
// that is written into the bytes for it.
//
// FAT labels are at most 11 bytes of printable ASCII without * ? . , ; : / \ |
// + = < > [ ] "; they are stored in upper case, and a character FAT cannot
// hold is stored as "_" while the record keeps the name as given (upper
// case). exFAT labels hold at most 11 UTF-16 units, NTFS labels 128, HFS+ and
// APFS names 255 bytes (HFS+ without ":").
#pragma once

#include <optional>
#include <string>

namespace macsim::VolumeNames {

struct Named {
  std::string label;  // written into the file system
  std::string name;   // shown by the tools
};

// nullopt (with a reason) when `name` is not valid for `kind` ("msdos",
// "exfat", "ntfs", "hfs", "apfs"). Every name must be UTF-8 text without
// control characters (C0 and DEL).
std::optional<Named> forFileSystem(const std::string& kind, const std::string& name, std::string* why);
// Number of UTF-16 code units of a UTF-8 text.
size_t utf16Length(const std::string& utf8);

}  // namespace macsim::VolumeNames
