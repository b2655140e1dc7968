#include "FuncLayer/DiskParse/DiskDevice.h"

#include "FuncLayer/DiskParse/DiskTool.h"

DiskDevice::DiskDevice(std::string devicePath, const vc::DeviceNodes* nodes)
    : path(std::move(devicePath)),
      readDev(std::make_unique<CDiskIO>(path, nodes)),
      writeDev(std::make_unique<CDiskIO>(path, nodes)) {}

DiskDevice::~DiskDevice() {
  if (opened) {
    readDev->Close();
    writeDev->Close();
  }
}

bool DiskDevice::hasSectorBlocks(CDiskIO& dev) {
  return dev.GetBlockSize() == static_cast<int>(kSectorSize);
}

bool DiskDevice::Open() {
  if (!readDev->OpenForRead() || !hasSectorBlocks(*readDev)) return false;
  if (!writeDev->OpenForWrite()) return false;
  opened = true;
  return true;
}

uint64_t DiskDevice::ReadSector(void* buffer, uint64_t sector, uint32_t count) {
  if (!hasSectorBlocks(*readDev)) return 0;
  int64_t got = readDev->ReadAt(sector, buffer, uint64_t{count} * kSectorSize);
  return got > 0 ? static_cast<uint64_t>(got) / kSectorSize : 0;
}

uint64_t DiskDevice::WriteSector(const void* buffer, uint64_t sector, uint32_t count) {
  if (!opened || !hasSectorBlocks(*writeDev)) return 0;
  // An image file would grow; a disk does not.
  const uint64_t total = GetTotalSectors();
  if (sector >= total || count > total - sector) return 0;
  int64_t put = writeDev->WriteAt(sector, buffer, uint64_t{count} * kSectorSize);
  return put > 0 ? static_cast<uint64_t>(put) / kSectorSize : 0;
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
