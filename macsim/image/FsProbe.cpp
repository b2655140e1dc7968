/*
 * Asks blkid, through HostTools, what a window holds and turns its KEY=value lines into a
 * ProbedFs. Labels and serials pass through unescape, the type through kindOf, which maps blkid's
 * names to macsim's own. A failed tool and a type outside that map both leave kind empty.
 */
#include "image/FsProbe.h"

#include <sstream>

#include "image/HostTools.h"

namespace macsim::FsProbe {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // In "a\x20b" the backslash is at 1 and 1 + 3 is below the size 6, so a space is added and i
    // moves on to the b. A cut-off or non-hex escape is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

static std::string kindOf(const std::string& type) {
  if (type == "vfat") return "msdos";
  if (type == "exfat") return "exfat";
  if (type == "ntfs") return "ntfs";
  if (type == "hfsplus" || type == "hfs") return "hfs";
  if (type == "apfs") return "apfs";
  return "";
}

ProbedFs probe(const std::string& path, uint64_t offset, uint64_t length) {
  ProbedFs fs;
  // An empty window (a partition that starts past the disk's end) holds
  // nothing; root's monitor refuses to probe one, and a refusal ends its
  // session with the call.
  if (length == 0) return fs;
  auto result = HostTools::runCommand(DeviceCommand::probe(offset, length), path);
  if (!result.ok()) return fs;
  std::istringstream lines(result.out);
  std::string line, type, version;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splitting at the first "=" keeps a later one in the value.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "ID_FS_TYPE") type = value;
    else if (key == "ID_FS_VERSION") version = value;
    else if (key == "ID_FS_LABEL_ENC") fs.label = unescape(value);
    else if (key == "ID_FS_UUID_ENC") fs.uuid = unescape(value);
  }
  fs.kind = kindOf(type);
  // A version other than FAT12 and FAT16, a missing one too, counts as FAT32.
  if (fs.kind == "msdos") fs.fatVersion = version == "FAT12" || version == "FAT16" ? version : "FAT32";
  return fs;
}

}  // namespace macsim::FsProbe
