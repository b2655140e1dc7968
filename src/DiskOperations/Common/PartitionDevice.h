// PartitionDevice: the sectors of one partition (or of a whole disk that is
// one volume) on a disk handle.
//
// Sector numbers are relative to the partition. The sector size starts as
// the handle's block size; the file-system reader may raise it to its own
// sector size, which must be a whole number of blocks. Transfers never leave
// the partition. The handle is lent and must outlive the device.
// One thread at a time.
#pragma once

#include <cstdint>

#include "DiskOperations/Common/DiskHandle.h"
#include "FuncLayer/DiskParse/IStorageDevice.h"

class PartitionDevice : public IStorageDevice {
 public:
  // `startBlock` and `blockCount` in the handle's blocks.
  PartitionDevice(DiskHandle* disk, uint64_t startBlock, uint64_t blockCount);

  uint32_t GetSectorSize() override { return sectorSize_; }
  // False (nothing changed) unless `bytes` is a power of two, a whole number
  // of the handle's blocks and at most 4096.
  bool SetSectorSize(uint32_t bytes);
  uint64_t GetTotalSectors() const;
  // The partition's first sector in sectors of the current size, when the
  // partition starts on such a boundary.
  bool GetStartSector(uint64_t* sector) const;

  // Whole sectors moved; 0 on a failure or a range outside the partition.
  uint64_t ReadSector(void* buffer, uint64_t sector, uint32_t count) override;
  uint64_t WriteSector(const void* buffer, uint64_t sector, uint32_t count) override;
  bool Open() override { return false; }
  void Close() override {}
  bool Lock() override { return true; }
  bool Unlock() override { return true; }
  uint32_t GetErrorCode() override { return 0; }
  // 0 when the writes so far reached the medium.
  int Sync() { return disk_->Sync(); }

 private:
  bool inside(uint64_t sector, uint32_t count) const;
  uint64_t transferred(int64_t bytes) const;

  DiskHandle* disk_;
  uint64_t startBlock_;
  uint64_t blockCount_;
  uint32_t blockSize_;
  uint32_t sectorSize_;
};
