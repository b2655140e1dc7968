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

// The volume kinds whose boot sector carries the name and signature alone
// (NTFS, BitLocker) or whose reader accepts the layout (FAT, exFAT).
bool startsVolume(BlockSource* disk, const std::vector<uint8_t>& block) {
  if (named(block, "NTFS    ") || named(block, "-FVE-FS-")) return true;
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
