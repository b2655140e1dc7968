/*
 * Turns sector requests into byte transfers on two descriptors of one path, with the sector unit
 * fixed at construction. Each transfer first checks the block size of the descriptor it uses, and
 * a partial transfer counts only its whole sectors. Writes also depend on the flag Open sets and
 * on the size reported by the read descriptor.
 */
#include "FuncLayer/DiskParse/DiskDevice.h"

#include "FuncLayer/DiskParse/DiskTool.h"

// Both CDiskIO are built from the member `path`, since `devicePath` has been moved from; `path`
// must stay declared before them.
DiskDevice::DiskDevice(std::string devicePath, const vc::DeviceNodes* nodes, Sectors sectors)
    : path(std::move(devicePath)),
      sectors_(sectors),
      readDev(std::make_unique<CDiskIO>(path, nodes)),
      writeDev(std::make_unique<CDiskIO>(path, nodes)) {}

DiskDevice::~DiskDevice() {
  if (opened) {
    readDev->Close();
    writeDev->Close();
  }
}

bool DiskDevice::hasSectorBlocks(CDiskIO& dev) {
  const int block = dev.GetBlockSize();
  if (sectors_ == Sectors::Fixed512) return block == static_cast<int>(kSectorSize);
  // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 520 & 519 is 512
  // and is refused.
  return block >= static_cast<int>(kSectorSize) && block <= (64 << 10) && (block & (block - 1)) == 0;
}

uint32_t DiskDevice::GetSectorSize() {
  if (sectors_ == Sectors::Fixed512) return kSectorSize;
  return hasSectorBlocks(*readDev) ? static_cast<uint32_t>(readDev->GetBlockSize()) : 0;
}

bool DiskDevice::Open() {
  if (!readDev->OpenForRead() || !hasSectorBlocks(*readDev)) return false;
  if (!writeDev->OpenForWrite()) return false;
  opened = true;
  return true;
}

uint64_t DiskDevice::ReadSector(void* buffer, uint64_t sector, uint32_t count) {
  if (!hasSectorBlocks(*readDev)) return 0;
  const uint64_t size = GetSectorSize();
  int64_t got = readDev->ReadAt(sector, buffer, uint64_t{count} * size);
  return got > 0 ? static_cast<uint64_t>(got) / size : 0;
}

uint64_t DiskDevice::WriteSector(const void* buffer, uint64_t sector, uint32_t count) {
  if (!opened || !hasSectorBlocks(*writeDev)) return 0;
  // An image file would grow; a disk does not.
  const uint64_t total = GetTotalSectors();
  // Subtracting avoids a wrapping sum. With 100 sectors, a write of 3 at sector 98 is refused
  // whole, not shortened to 2.
  if (sector >= total || count > total - sector) return 0;
  const uint64_t size = GetSectorSize();
  int64_t put = writeDev->WriteAt(sector, buffer, uint64_t{count} * size);
  return put > 0 ? static_cast<uint64_t>(put) / size : 0;
}

uint64_t DiskDevice::GetTotalSectors() {
  int error = 0;
  return readDev->GetDiskSize(&error);
}

bool DiskDevice::Mount(const std::string& devicePath) {
  return DiskTool::Run({"mountDisk", devicePath});
}

bool DiskDevice::Mount(const std::string& devicePath, vc::ProcessRunner& runner) {
  return DiskTool::Run({"mountDisk", devicePath}, runner);
}
