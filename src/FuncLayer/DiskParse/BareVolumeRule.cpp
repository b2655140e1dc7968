#include "FuncLayer/DiskParse/BareVolumeRule.h"

#include <cstring>
#include <vector>

#include "FuncLayer/DiskParse/BlockSource.h"
#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "Platform/MbrTableRule.h"

namespace {

bool named(const std::vector<uint8_t>& block, const char* name) {
  return std::memcmp(block.data() + 3, name, 8) == 0 && block[510] == 0x55 && block[511] == 0xAA;
}

// FAT12, which no reader here reads: the jump over the parameter block, a
// sector size a volume can have, and the type its formatter writes.
bool fat12(const std::vector<uint8_t>& block) {
  const bool jump = (block[0] == 0xEB && block[2] == 0x90) || block[0] == 0xE9;
  const unsigned sector = unsigned(block[11]) | unsigned(block[12]) << 8;
  const bool size = sector >= 512 && sector <= 4096 && (sector & (sector - 1)) == 0;
  return jump && size && std::memcmp(block.data() + 0x36, "FAT12   ", 8) == 0 && block[510] == 0x55 &&
         block[511] == 0xAA;
}

// The volume kinds whose boot sector carries the name and signature alone
// (NTFS, BitLocker, FAT12) or whose reader accepts the layout (FAT16 and
// FAT32, exFAT).
bool startsVolume(BlockSource* disk, const std::vector<uint8_t>& block) {
  if (named(block, "NTFS    ") || named(block, "-FVE-FS-") || fat12(block)) return true;
  CExFatParse exfat;
  exfat.Init(disk, 0);
  if (exfat.GetLayout()) return true;
  CFatParse fat;
  fat.Init(disk, 0);
  return fat.GetLayout().has_value();
}

}  // namespace

namespace BareVolumeRule {

Answer Ask(BlockSource* disk) {
  Answer answer;
  const int size = disk ? disk->GetBlockSize() : 0;
  if (size < static_cast<int>(vc::MbrTableRule::kSectorBytes)) return answer;
  std::vector<uint8_t> block(static_cast<size_t>(size));
  if (disk->ReadAt(0, block.data(), block.size()) != static_cast<int64_t>(block.size())) return answer;
  answer.readable = true;
  answer.couldHoldTable = vc::MbrTableRule::couldHoldTable(block.data());
  answer.volumeBootSector = startsVolume(disk, block);
  return answer;
}

}  // namespace BareVolumeRule
