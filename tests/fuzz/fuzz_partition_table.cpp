// Feeds arbitrary bytes to the partition-table readers as a whole disk.
//
// The input is the disk image, held in a memory file that the sector device
// opens by path; every partition found is queried, so a table that lets a
// bad field through shows up as an out-of-bounds access.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/DiskParse/DiskParse.h"
#include "FuncLayer/LibPartitionTable/GptPartitionTable.h"
#include "FuncLayer/LibPartitionTable/PartitionTable.h"

namespace {

int diskFile() {
  static const int fd = ::memfd_create("fuzz-disk", MFD_CLOEXEC);
  return fd;
}

// Whole sectors, so the size warning of odd files does not flood the run.
bool setDisk(const uint8_t* data, size_t size) {
  const int fd = diskFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return false;
  return ::ftruncate(fd, static_cast<off_t>((size + 511) / 512 * 512)) == 0;
}

// Slots are unique; a GPT partition lies inside the disk.
void walk(QMX::PartitionTable& table, uint64_t totalSectors) {
  const bool gpt = dynamic_cast<QMX::GptPartitionTable*>(&table) != nullptr;
  const uint64_t count = table.GetPartitionCount();
  for (uint64_t i = 0; i < count; ++i) {
    QMX::Partition* p = table.GetPartition(static_cast<int>(i));
    if (!p || table.GetPartitionBySlot(p->GetSlot()) != p) __builtin_trap();
    if (gpt && (p->GetLengthLBA() == 0 || p->GetLengthLBA() > totalSectors - p->GetFirstLBA())) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!setDisk(data, size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(diskFile());
  CDiskIO probe(path, nullptr);
  DiskParse::GetPartitionType(&probe);

  DiskDevice device(path, nullptr);
  QMX::TableError error;
  std::unique_ptr<QMX::PartitionTable> table = QMX::PartitionTable::Load(&device, &error);
  if (table) walk(*table, device.GetTotalSectors());
  return 0;
}
