/*
 * Checks a proposed name against the limits of one file system and gives back the label to write
 * with the name to show. Control characters and malformed UTF-8 are refused first, so the later
 * steps can count characters from lead bytes alone. FAT has its own path because its label can
 * differ from its name; the other kinds use the text unchanged for both.
 */
#include "model/VolumeNames.h"

#include <cctype>
#include <cstring>

#include "model/Text.h"

namespace macsim::VolumeNames {

// Needs well-formed UTF-8, as nothing is checked here: "é" is two bytes and one unit, an emoji of
// four bytes is two units.
size_t utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;    // continuation byte
    units += (c >= 0xF0) ? 2 : 1;        // 4-byte sequences need a surrogate pair
  }
  return units;
}

static std::optional<Named> fatName(const std::string& name, std::string* why) {
  Named out;
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("*?.,;:/\\|+=<>[]\"", c)) {
      if (why) *why = "MS-DOS volume names cannot contain the character '" + std::string(1, static_cast<char>(c)) + "'";
      return std::nullopt;
    }
    // Only ASCII is raised to upper case: "Café1" gives the name "CAFé1" and the label "CAF_1",
    // which counts as 5 of the 11 characters.
    out.name += static_cast<char>(c < 0x80 ? std::toupper(c) : c);
    // A multi-byte character is one "_" in the label.
    if (c < 0x80) out.label += static_cast<char>(std::toupper(c));
    else if ((c & 0xC0) != 0x80) out.label += '_';
  }
  if (out.label.size() > 11) {
    if (why) *why = "MS-DOS volume names must be 11 characters or fewer";
    return std::nullopt;
  }
  return out;
}

std::optional<Named> forFileSystem(const std::string& kind, const std::string& name, std::string* why) {
  // Escapes would reach terminals through the listings, and XML cannot hold them.
  if (Text::hasControl(name)) {
    if (why) *why = "volume names cannot contain control characters";
    return std::nullopt;
  }
  if (!Text::validUtf8(name)) {
    if (why) *why = "volume names must be UTF-8 text";
    return std::nullopt;
  }
  if (kind == "msdos") return fatName(name, why);
  // A kind not named here, even an unknown one, gets 255, counted in bytes.
  size_t limit = kind == "exfat" ? 11 : kind == "ntfs" ? 128 : 255;
  size_t length = kind == "exfat" || kind == "ntfs" ? utf16Length(name) : name.size();
  if (length > limit) {
    if (why) *why = "the volume name is too long (at most " + std::to_string(limit) + " characters)";
    return std::nullopt;
  }
  if (kind == "hfs" && name.find(':') != std::string::npos) {
    if (why) *why = "Mac OS Extended volume names cannot contain ':'";
    return std::nullopt;
  }
  return Named{name, name};
}

}  // namespace macsim::VolumeNames
