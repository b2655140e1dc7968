// Feeds arbitrary bytes to the NTFS, FAT and exFAT readers as a volume: the
// used or free clusters, the clean-unmount marks and Windows' shutdown marks.
//
// The input is the start of a volume; the rest of a fixed-size disk reads as
// zeros, so short inputs still describe large volumes. Both readers run on
// every input, and the copy plan built from the same bytes must stay inside
// the volume it was asked about.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/CExFatParse.h"
#include "FuncLayer/DiskParse/CFatParse.h"
#include "FuncLayer/DiskParse/CNtfsParse.h"
#include "FuncLayer/DiskParse/VolumeCopyPlan.h"

namespace {

constexpr uint64_t kDiskBytes = 8u << 20;

int diskFile() {
  static const int fd = ::memfd_create("fuzz-volume", MFD_CLOEXEC);
  return fd;
}

bool setDisk(const uint8_t* data, size_t size) {
  const int fd = diskFile();
  if (fd < 0 || size > kDiskBytes || ::ftruncate(fd, 0) != 0) return false;
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return false;
  return ::ftruncate(fd, static_cast<off_t>(kDiskBytes)) == 0;
}

void planStaysInside(CDiskIO& io, uint64_t first, uint64_t length) {
  const VolumeCopyPlan plan = VolumeCopyPlan::Make(&io, first, length);
  uint64_t end = first;
  for (const BlockRange& r : plan.ranges()) {
    if (r.count == 0 || r.first < end || r.first + r.count > first + length) __builtin_trap();
    end = r.first + r.count;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!setDisk(data, size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(diskFile());
  CDiskIO io(path, nullptr);

  CNtfsParse ntfs;
  ntfs.Init(&io, 0);
  UsedRunMap units;
  ntfs.GetBitmap(&io, units);
  ntfs.GetCleanState(&io);
  ntfs.GetShutdownState(&io);

  CFatParse fat;
  fat.Init(&io, 0);
  UsedRunMap sectors;
  fat.GetBitmap(sectors);
  fat.GetCleanState();

  CExFatParse exfat;
  exfat.Init(&io, 0);
  UsedRunMap free;
  exfat.GetFreeClusters(free);
  exfat.GetCleanState();

  const uint64_t blocks = kDiskBytes / 512;
  planStaysInside(io, 0, blocks);
  planStaysInside(io, 0, blocks / 4);
  return 0;
}
