/*
 * Classifies a disk by narrowing down from block 0: boot signature, then volume name against
 * partition table, then protective entry, then GPT header. One block-sized buffer serves all the
 * reads, so the GPT probe overwrites block 0 and must come after every test of it.
 */
#include "FuncLayer/DiskParse/DiskParse.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "Platform/MbrListing.h"
#include "Platform/MbrTableRule.h"

namespace {

// A short read counts as failure, so callers never judge a partly filled block.
bool readBlock(CDiskIO& dev, uint64_t block, std::vector<uint8_t>& buf) {
  int64_t got = dev.ReadAt(block, buf.data(), buf.size());
  return got == static_cast<int64_t>(buf.size());
}

bool startsWithGptSignature(const std::vector<uint8_t>& buf) {
  return std::memcmp(buf.data(), "EFI PART", 8) == 0;
}

// Volume boot sectors carry their maker's name at offsets 3..10.
int volumeKind(const std::vector<uint8_t>& block0) {
  // The names are searched for anywhere in the eight bytes, so padding around them does not
  // matter.
  std::string oem(reinterpret_cast<const char*>(block0.data()) + 3, 8);
  if (oem.find("NTFS") != std::string::npos) return DiskParse::kNtfs;
  if (oem.find("MSDOS5.0") != std::string::npos || oem.find("BSD") != std::string::npos) return DiskParse::kFat;
  if (oem.find("EXFAT") != std::string::npos) return DiskParse::kExFat;
  return DiskParse::kUnknown;
}

bool hasGptHeader(CDiskIO& dev, std::vector<uint8_t>& buf) {
  if (readBlock(dev, 1, buf) && startsWithGptSignature(buf)) return true;
  int error = 0;
  uint64_t blocks = dev.GetDiskSize(&error);
  // The backup header sits in the last block, 999 of 1000. Requiring more than one block keeps a
  // size of 0 from wrapping.
  return blocks > 1 && readBlock(dev, blocks - 1, buf) && startsWithGptSignature(buf);
}

}  // namespace

int DiskParse::GetPartitionType(CDiskIO* pDiskIo) {
  assert(pDiskIo != nullptr);
  if (!pDiskIo || !pDiskIo->OpenForRead()) return DiskParse::kUnknown;
  int blockSize = pDiskIo->GetBlockSize();
  // A smaller block would put the signature bytes at 510 and 511 outside the buffer.
  if (blockSize < 512) return DiskParse::kUnknown;
  std::vector<uint8_t> buf(static_cast<size_t>(blockSize), 0);
  if (!readBlock(*pDiskIo, 0, buf) || buf[510] != 0x55 || buf[511] != 0xAA) return DiskParse::kUnknown;
  // Saved now because hasGptHeader reuses `buf`.
  const uint8_t firstByte = buf[0];
  // A valid table wins over the boot sector of a volume the disk once held.
  int error = 0;
  const bool table = vc::MbrTableRule::holdsTable(buf.data(), pDiskIo->GetDiskSize(&error));
  if (int kind = volumeKind(buf); kind != DiskParse::kUnknown && !table) return kind;
  if (!vc::MbrListing::hasProtectiveEntry(buf.data())) return DiskParse::kMbr;
  if (hasGptHeader(*pDiskIo, buf)) return DiskParse::kGpt;
  return firstByte == 0xEB ? DiskParse::kProtectiveNoGpt : DiskParse::kMbr;
}
