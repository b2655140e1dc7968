// DiskDevice: the sector device over a whole disk (or any device path).
//
// Holds two CDiskIO on the same path, one for reads and one for writes, so a
// read never reopens the write descriptor and the reverse. By default sectors
// are 512 bytes and devices with any other logical block size are refused
// (transfers answer 0, Open fails): the converter and the MBR records count
// in 512-byte sectors. A device made with Sectors::DeviceBlocks counts in the
// disk's own logical blocks (512 to 64 KiB, a power of two), as a GPT does.
// Writes need a successful Open first and stay inside the disk's size.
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
  enum class Sectors { Fixed512, DeviceBlocks };

  explicit DiskDevice(std::string path,
                      const vc::DeviceNodes* nodes = &vc::DeviceNodes::shared(),
                      Sectors sectors = Sectors::Fixed512);
  ~DiskDevice() override;
  DiskDevice(const DiskDevice&) = delete;
  DiskDevice& operator=(const DiskDevice&) = delete;

  // 512, or with DeviceBlocks the disk's block size (0 when it has none that
  // this device serves).
  uint32_t GetSectorSize() override;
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
  Sectors sectors_;
  std::unique_ptr<CDiskIO> readDev;
  std::unique_ptr<CDiskIO> writeDev;
  bool opened = false;
};
