// FatNames: the names of a FAT directory entry as text.
//
// Short names and labels are bytes of the volume's OEM code page (437);
// the case flags of byte 12 ask for a lower-case base name and extension,
// lowered byte by byte through code page 437's own table, accented
// capitals included, so a name reads as Linux's vfat driver shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace FatNames {

constexpr uint8_t kLowerBase = 0x08;
constexpr uint8_t kLowerExtension = 0x10;

std::u16string DecodeOem(const uint8_t* bytes, size_t length);
// "README  TXT" -> "README.TXT"; the case flags lower-case either half.
std::u16string ShortNameToLongName(const uint8_t name[11], uint8_t caseFlags);
// The label's 11 bytes without trailing blanks.
std::u16string LabelToText(const uint8_t label[11]);
// The checksum every long-name piece of a short entry carries.
uint8_t ShortNameChecksum(const uint8_t name[11]);

}  // namespace FatNames
