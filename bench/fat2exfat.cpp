// In-place conversion of a FAT32 volume in an image file to exFAT.
//
//   bench_fat2exfat IMAGE [--slot N]
//
// --slot N converts the partition with that slot number (the M of diskNsM);
// without it the image must hold one volume and no partition table (the
// engine refuses a sector 0 where some system could read one). Prints
// the converted volume's size and the time taken as its last line, exit 0;
// or the reason and a non-zero exit. bench/fat2exfat_compare.sh runs it side
// by side with the conversion a user would do by hand.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DiskOperations/Common/CCallBackOperate.h"
#include "DiskOperations/Common/CDiskIOHandle.h"
#include "DiskOperations/LibExFAT/ExfatError.h"
#include "DiskOperations/LibFAT2ExFAT/CFatDbr.h"
#include "DiskOperations/LibFAT2ExFAT/Fat2ExFatConverter.h"
#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"

namespace {

const char* reason(int result) {
  switch (result) {
    case EXFAT_NO_SPACE: return "not enough free space on the volume";
    case EXFAT_READ_ERROR: return "a read failed";
    case EXFAT_WRITE_ERROR: return "a write failed";
    case EXFAT_FS_CHECK_ERROR: return "not a FAT32 volume that can be converted (see ~/log/Exfat.log)";
    case EXFAT_ENCRYPTED: return "the volume holds encrypted files";
    case EXFAT_PARTITION_TOO_SMALL: return "the volume is smaller than 200 MiB";
    case EXFAT_OUT_OF_MEMORY: return "out of memory";
    case EXFAT_DUPLICATE_NAME: return "two names of one folder differ only in case";
    case EXFAT_PARTITIONED_DISK: return "sector 0 may also hold a partition table; nothing was written: give --slot N";
    default: return "unexpected failure";
  }
}

int fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image;
  long slot = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--slot") == 0 && i + 1 < argc) {
      char* end = nullptr;
      slot = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || slot < 1) return fail("--slot needs a positive number");
    } else if (image.empty() && argv[i][0] != '-') {
      image = argv[i];
    } else {
      return fail("usage: bench_fat2exfat IMAGE [--slot N]");
    }
  }
  if (image.empty()) return fail("usage: bench_fat2exfat IMAGE [--slot N]");

  DiskDevice disk(image, nullptr);
  if (!disk.Open()) return fail("cannot open " + image + " for reading and writing (512-byte sectors only)");
  std::vector<uint8_t> first(512);
  if (disk.ReadSector(first.data(), 0, 1) != 1) return fail("cannot read " + image);
  uint64_t start = 0;
  uint64_t count = disk.GetTotalSectors();
  if (slot < 0) {
    if (!IsFat32BootSector(first.data())) return fail(image + " holds a partition table or no FAT32 volume: give --slot N");
  } else {
    auto table = QMX::PartitionTable::Load(&disk);
    if (!table) return fail(image + " holds no partition table");
    QMX::Partition* partition = table->GetPartitionBySlot(static_cast<uint32_t>(slot));
    if (!partition) return fail("no partition with slot " + std::to_string(slot));
    start = partition->GetFirstLBA();
    count = partition->GetLengthLBA();
  }

  CDiskIOHandle read(disk.GetReadDev());
  CDiskIOHandle write(disk.GetWriteDev());
  CCallBackOperate bridge(nullptr, 100);
  const auto began = std::chrono::steady_clock::now();
  const int result = Fat2ExFatConverter::Convert(&read, &write, start, count, &bridge);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (result != EXFAT_SUCCESS) {
    std::string why = std::string("not converted: ") + reason(result);
    if (!bridge.Refusal().empty()) why += " (" + bridge.Refusal() + ")";
    return fail(why);
  }
  std::printf("converted %llu bytes in %.3f s\n", static_cast<unsigned long long>(count * DiskDevice::kSectorSize),
              seconds);
  return 0;
}
