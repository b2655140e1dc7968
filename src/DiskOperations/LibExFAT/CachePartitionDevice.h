// CachePartitionDevice: a read cache of 4 KiB blocks and a write-back queue
// over another sector device of the same partition.
//
// Reads smaller than a block go through an LRU cache of 4096 blocks (16 MiB);
// larger ones, and every read before the geometry is set, go straight down.
// Writes are queued in the order they were made and written out, neighbours
// in queue order merged, when 64 MiB are pending and at FlushCache. A device
// destroyed with queued writes drops them: nothing reaches the disk that was
// not written out. The ...WithoutCache transfers pass the cache and the queue.
//
// The device below is lent and must outlive this one. One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "DiskOperations/Common/DataBuffer.h"
#include "DiskOperations/Common/PartitionDevice.h"
#include "DiskOperations/LibExFAT/LRUCache.h"

class CachePartitionDevice : public IStorageDevice {
 public:
  static constexpr uint32_t kBlockBytes = 4096;
  static constexpr int kCacheBlocks = 4096;
  static constexpr uint64_t kQueueBytes = 0x4000000;  // 64 MiB

  explicit CachePartitionDevice(PartitionDevice* device);

  void SetSectorsPerCluster(uint32_t n);
  void SetBytesPerCluster(uint32_t n);
  void SetSectorsPerClusterShift(uint32_t shift) { sectPerClusShift_ = shift; }
  void SetBytesPerClusterShift(uint32_t shift) { bytesPerClusShift_ = shift; }
  uint32_t SectPerClusShift() const { return sectPerClusShift_; }
  uint32_t BytesPerClusterShift() const { return bytesPerClusShift_; }
  uint32_t BytesPerSectorShift() const { return bytesPerClusShift_ - sectPerClusShift_; }
  // The partition's sectors are counted in the file system's sector size,
  // which the reader sets once it knows it (the cache is emptied).
  bool SetSectorSize(uint32_t bytes);
  // The partition's first sector on the disk (0 when it does not start on a
  // sector boundary) and its length, both in the current sector size.
  uint64_t GetStartSector() const;
  uint64_t GetTotalSectors() const { return device_->GetTotalSectors(); }

  uint32_t GetSectorSize() override { return device_->GetSectorSize(); }
  uint64_t ReadSector(void* buffer, uint64_t sector, uint32_t count) override;
  uint64_t WriteSector(const void* buffer, uint64_t sector, uint32_t count) override;
  bool Open() override { return device_->Open(); }
  void Close() override { device_->Close(); }
  bool Lock() override { return device_->Lock(); }
  bool Unlock() override { return device_->Unlock(); }
  uint32_t GetErrorCode() override { return device_->GetErrorCode(); }

  uint64_t ReadSectorWithoutCache(void* buffer, uint64_t sector, uint32_t count) {
    return device_->ReadSector(buffer, sector, count);
  }
  uint64_t WriteSectorWithoutCache(const void* buffer, uint64_t sector, uint32_t count) {
    return device_->WriteSector(buffer, sector, count);
  }
  // Writes the queue out; 0, or 3 when a write failed.
  int FlushCache();
  // FlushCache, then asks the medium to keep what was written: 0, or 3.
  int FlushAndSync();
  uint64_t PendingSectors() const { return pending_; }

 private:
  DataBuffer CacheLoadCallback(uint64_t block);
  uint32_t sectorsPerBlock() const;
  bool PopFrontAndWriteToDisk();

  uint32_t sectPerClusShift_ = 0;
  uint32_t bytesPerClusShift_ = 0;
  LRUCache<uint64_t, DataBuffer> cache_;
  std::deque<std::pair<uint64_t, DataBuffer>> queue_;
  uint64_t pending_ = 0;
  PartitionDevice* device_;
};
