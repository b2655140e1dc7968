/*
 * Puts a block cache for small reads and a write-behind queue in front of a PartitionDevice. Small
 * reads are served from blocks loaded by CacheLoadCallback, larger ones go straight to the device.
 * Writes are copied into queue_ and leave in arrival order, neighbours joined, once enough is
 * pending or on a flush. Queued data is durable only after FlushAndSync returns 0.
 */
#include "DiskOperations/LibExFAT/CachePartitionDevice.h"

#include <cstring>

namespace {

uint32_t log2OfPowerOfTwo(uint32_t n) {
  uint32_t shift = 0;
  while (n > 1) {
    n >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

CachePartitionDevice::CachePartitionDevice(PartitionDevice* device) : cache_(kCacheBlocks), device_(device) {
  // The callback captures `this`, so the object must stay at its address while the cache is in
  // use.
  cache_.SetLoadCallback([this](uint64_t block) { return CacheLoadCallback(block); });
}

void CachePartitionDevice::SetSectorsPerCluster(uint32_t n) { sectPerClusShift_ = log2OfPowerOfTwo(n); }
void CachePartitionDevice::SetBytesPerCluster(uint32_t n) { bytesPerClusShift_ = log2OfPowerOfTwo(n); }

bool CachePartitionDevice::SetSectorSize(uint32_t bytes) {
  if (!device_->SetSectorSize(bytes)) return false;
  // Block numbers and contents depend on the sector size, so the old blocks are dropped; the new
  // cache needs its callback set again.
  cache_ = LRUCache<uint64_t, DataBuffer>(kCacheBlocks);
  cache_.SetLoadCallback([this](uint64_t block) { return CacheLoadCallback(block); });
  return true;
}

uint64_t CachePartitionDevice::GetStartSector() const {
  uint64_t sector = 0;
  return device_->GetStartSector(&sector) ? sector : 0;
}

uint32_t CachePartitionDevice::sectorsPerBlock() const {
  const uint32_t size = device_->GetSectorSize();
  return size >= kBlockBytes ? 1 : kBlockBytes / size;
}

DataBuffer CachePartitionDevice::CacheLoadCallback(uint64_t block) {
  const uint32_t size = device_->GetSectorSize();
  const uint32_t per = sectorsPerBlock();
  DataBuffer buffer(uint64_t{per} * size, 0);
  const uint64_t first = block * per;
  const uint64_t total = device_->GetTotalSectors();
  // The partition's last block may be short; the sectors past the end stay zero. An empty buffer
  // tells ReadSector that the load failed.
  const uint32_t count = first >= total ? 0 : static_cast<uint32_t>(std::min<uint64_t>(per, total - first));
  if (count == 0 || device_->ReadSector(buffer.data(), first, count) != count) return DataBuffer();
  return buffer;
}

uint64_t CachePartitionDevice::ReadSector(void* buffer, uint64_t sector, uint32_t count) {
  const uint32_t per = sectorsPerBlock();
  if (bytesPerClusShift_ == 0 || count >= per) return device_->ReadSector(buffer, sector, count);
  const uint32_t size = device_->GetSectorSize();
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint64_t s = sector + done;
    const DataBuffer& block = cache_.Get(s / per);
    if (block.empty()) return 0;
    const uint32_t offset = static_cast<uint32_t>(s % per);
    // Splits the read at block boundaries: with 8 sectors per block, 4 sectors from sector 6 take
    // 2 from block 0 and 2 from block 1.
    const uint32_t take = std::min(count - done, per - offset);
    std::memcpy(out + uint64_t{done} * size, block.data() + uint64_t{offset} * size, uint64_t{take} * size);
    done += take;
  }
  return count;
}

uint64_t CachePartitionDevice::WriteSector(const void* buffer, uint64_t sector, uint32_t count) {
  const uint32_t size = device_->GetSectorSize();
  const auto* in = static_cast<const uint8_t*>(buffer);
  pending_ += count;
  queue_.emplace_back(sector, DataBuffer(in, in + uint64_t{count} * size));
  while (pending_ >= kQueueBytes / size) {
    // A 0 here may come from an earlier queued run, not from this call's data.
    if (!PopFrontAndWriteToDisk()) return 0;
  }
  return count;
}

bool CachePartitionDevice::PopFrontAndWriteToDisk() {
  if (queue_.empty()) return true;
  const uint32_t size = device_->GetSectorSize();
  const uint64_t first = queue_.front().first;
  uint64_t sectors = queue_.front().second.size() / size;
  size_t entries = 1;
  // Joins only entries that are adjacent both in the queue and on disk, which keeps the write
  // order: 8 sectors at 100, 8 at 108 and some at 200 become one write of 16 at 100.
  while (entries < queue_.size() && queue_[entries].first == first + sectors) {
    sectors += queue_[entries].second.size() / size;
    ++entries;
  }
  DataBuffer joined;
  if (entries == 1) {
    joined = std::move(queue_.front().second);
  } else {
    joined.reserve(sectors * size);
    for (size_t i = 0; i < entries; ++i) joined += queue_[i].second;
  }
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(entries));
  pending_ -= sectors;
  // A short write counts as a failure: the run's tail would be lost.
  return device_->WriteSector(joined.data(), first, static_cast<uint32_t>(sectors)) == sectors;
}

int CachePartitionDevice::FlushCache() {
  while (!queue_.empty()) {
    if (!PopFrontAndWriteToDisk()) return 3;
  }
  return 0;
}

int CachePartitionDevice::FlushAndSync() {
  // The queue must be empty first, or the sync would not cover what it still holds.
  if (FlushCache() != 0) return 3;
  return device_->Sync() == 0 ? 0 : 3;
}
