// DiskDevice: the sector device over a whole disk (or any device path).
//
// Holds two CDiskIO on the same path, one for reads and one for writes, so a
// read never reopens the write descriptor and the reverse. Sectors are 512
// bytes; devices with any other logical block size are refused (transfers
// answer 0, Open fails). Writes need a successful Open first and stay inside
// the disk's size.
//
// Ownership: the device owns both CDiskIO; GetReadDev/GetWriteDev lend them.
// One thread at a time. The DeviceNodes must outlive the device.
#pragma once

#include <memory>
#include <string>

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/IStorageDevice.h"

namespace vc {
class ProcessRunner;
}

class DiskDevice : public IStorageDevice {
 public:
  explicit DiskDevice(std::string path,
                      const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared());
  ~DiskDevice() override;
  DiskDevice(const DiskDevice&) = delete;
  DiskDevice& operator=(const DiskDevice&) = delete;

  uint32_t GetSectorSize() override { return kSectorSize; }
  uint64_t ReadSector(void* buffer, uint64_t sector, uint32_t count) override;
  uint64_t WriteSector(const void* buffer, uint64_t sector, uint32_t count) override;
  // Read handle open for reading, write handle open for writing.
  bool Open() override;
  // The handles stay open until destruction.
  void Close() override {}
  bool Lock() override { return true; }
  bool Unlock() override { return true; }
  uint32_t GetErrorCode() override { return 0xFFFFFFFFu; }

  CDiskIO* GetReadDev() { return readDev.get(); }
  CDiskIO* GetWriteDev() { return writeDev.get(); }
  // The disk's size in device blocks.
  uint64_t GetTotalSectors();

  // Mounts the volumes of the disk at `path` with the disk tool; true when
  // the tool succeeded. Blocks until the tool ends.
  static bool Mount(const std::string& path);
  static bool Mount(const std::string& path, vc::ProcessRunner& runner);

  static constexpr uint32_t kSectorSize = 512;

 private:
  bool hasSectorBlocks(CDiskIO& dev);

  std::string path;
  std::unique_ptr<CDiskIO> readDev;
  std::unique_ptr<CDiskIO> writeDev;
  bool opened = false;
};
