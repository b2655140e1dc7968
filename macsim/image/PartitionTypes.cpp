/*
 * Translates between partition type codes, display names and the kind of file system a partition
 * is to hold. MBR codes and GPT GUIDs share one string form, told apart by the "0x" prefix.
 * typeFor has an answer for every input, while volumeType first refuses combinations it does not
 * support and then relies on typeFor for nearly all the rest.
 */
#include "image/PartitionTypes.h"

#include <cstdlib>

#include "model/Text.h"

namespace macsim::PartitionTypes {

// The prefix test is case-sensitive; "0X0c" would be treated as a GUID.
static bool isMbr(const std::string& type) { return type.rfind("0x", 0) == 0; }

std::string contentName(const std::string& type) {
  if (isMbr(type)) {
    switch (std::strtol(type.c_str(), nullptr, 16)) {
      case 0x01: return "DOS_FAT_12";
      case 0x04: case 0x06: case 0x0e: return "DOS_FAT_16";
      case 0x0b: return "DOS_FAT_32";
      case 0x0c: return "Windows_FAT_32";
      case 0x07: return "Windows_NTFS";
      case 0x05: case 0x0f: return "DOS_Extended";
      case 0x83: return "Linux";
      case 0xaf: return "Apple_HFS";
      case 0xee: return "GUID_partition_scheme";
      case 0xef: return "EFI";
      default: return "0x" + Text::lower(type.substr(2));
    }
  }
  // Both sides are lowered, so the literals compared below must be in lower case to match.
  std::string t = Text::lower(type);
  if (t == Text::lower(kEfi)) return "EFI";
  if (t == Text::lower(kBasicData)) return "Microsoft Basic Data";
  if (t == Text::lower(kApfs)) return "Apple_APFS";
  if (t == Text::lower(kHfs)) return "Apple_HFS";
  if (t == Text::lower(kMsReserved)) return "Microsoft Reserved";
  if (t == "426f6f74-0000-11aa-aa11-00306543ecac") return "Apple_Boot";
  if (t == "de94bba4-06d1-4d40-a16a-bfd50179d6ac") return "Windows Recovery";
  if (t == "0fc63daf-8483-4772-8e79-3d69d8477de4") return "Linux Filesystem";
  return type;
}

bool isApfs(const std::string& type) { return Text::iequals(type, kApfs); }
// On MBR typeFor gives 0xaf to "apfs" and "raw" as well, so such a partition answers true here and
// false in isApfs.
bool isHfs(const std::string& type) { return Text::iequals(type, kHfs) || Text::iequals(type, "0xaf"); }
bool isEfi(const std::string& type) { return Text::iequals(type, kEfi) || Text::iequals(type, "0xef"); }

namespace {

constexpr uint64_t kSmallFat16Bytes = 65536ull * 512;       // what a 16-bit sector count reaches
constexpr uint64_t kChsLimitBytes = 1024ull * 255 * 63 * 512;  // the last address CHS can name

std::string fat16Type(uint64_t offset, uint64_t size) {
  // The end is tested before the size, so 16 MiB at offset 8 GiB gets 0x0e, while the same size at
  // 1 MiB gets 0x04. Exactly 32 MiB below the limit gets 0x06.
  if (offset + size > kChsLimitBytes) return "0x0e";
  return size < kSmallFat16Bytes ? "0x04" : "0x06";
}

}  // namespace

std::string typeFor(const std::string& scheme, const std::string& kind, const std::string& fatVersion,
                    uint64_t offset, uint64_t size) {
  bool mbr = scheme == "MBR";
  if (kind == "efi") return mbr ? "0xef" : kEfi;
  if (kind == "apfs") return mbr ? "0xaf" : kApfs;
  if (kind == "hfs" || kind == "raw") return mbr ? "0xaf" : kHfs;
  // Any scheme other than "MBR" is handled as GPT, where every kind not matched above shares one
  // type.
  if (!mbr) return kBasicData;
  if (kind == "msdos") {
    if (fatVersion == "FAT12") return "0x01";
    if (fatVersion == "FAT16") return fat16Type(offset, size);
    // Also the answer for an empty or unknown fatVersion.
    return "0x0b";
  }
  return "0x07";  // exFAT and NTFS
}

std::optional<std::string> volumeType(const std::string& scheme, const std::string& kind, const std::string& fatVersion,
                                      uint64_t offset, uint64_t size) {
  const bool known = kind == "msdos" || kind == "exfat" || kind == "ntfs" || kind == "hfs" || kind == "apfs";
  // "efi" and "raw" are refused although typeFor knows them.
  if (!known || (scheme != "GPT" && scheme != "MBR")) return std::nullopt;
  if (scheme == "MBR" && kind == "apfs") return std::nullopt;
  // Must come before the call to typeFor, which would answer 0x0b for FAT32.
  if (scheme == "MBR" && kind == "msdos" && fatVersion == "FAT32") return "0x0c";
  return typeFor(scheme, kind, fatVersion, offset, size);
}

}  // namespace macsim::PartitionTypes
