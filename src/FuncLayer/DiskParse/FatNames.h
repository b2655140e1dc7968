// FatNames: the names of a FAT directory entry as text.
//
// Short names and labels are bytes of the volume's OEM code page (437);
// the case flags of byte 12 ask for a lower-case base name and extension,
// lowered byte by byte through code page 437's own table, accented
// capitals included, so a name reads as Linux's vfat driver shows it.
// Long names are UTF-16, 13 units to a slot.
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
// The 13 UTF-16 units of the long-name slot of 32 bytes at `slot`.
std::u16string PieceText(const uint8_t* slot);
// The name readers show for the short entry of 32 bytes at `entry`, with
// the `count` long-name slots right before it at `pieces`: the long name
// when they make one whole for this entry (the first marked last, their
// order numbers counting down to 1, every checksum the entry's), else the
// short name.
std::u16string EntryName(const uint8_t* pieces, size_t count, const uint8_t* entry);

}  // namespace FatNames
