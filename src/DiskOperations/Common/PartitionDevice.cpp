/*
 * Maps partition-relative sectors onto the disk handle's blocks: a transfer is range-checked,
 * scaled by the sector-to-block ratio and offset by startBlock_, and the byte result is turned
 * back into whole sectors. SetSectorSize changes that ratio for every later call.
 */
#include "DiskOperations/Common/PartitionDevice.h"

PartitionDevice::PartitionDevice(DiskHandle* disk, uint64_t startBlock, uint64_t blockCount)
    : disk_(disk), startBlock_(startBlock), blockCount_(blockCount), blockSize_(disk->BlockSize()),
      sectorSize_(blockSize_) {}

bool PartitionDevice::SetSectorSize(uint32_t bytes) {
  const bool powerOfTwo = bytes != 0 && (bytes & (bytes - 1)) == 0;
  if (!powerOfTwo || blockSize_ == 0 || bytes % blockSize_ != 0 || bytes > 4096) return false;
  sectorSize_ = bytes;
  return true;
}

uint64_t PartitionDevice::GetTotalSectors() const {
  // Blocks left over after the last whole sector are not counted: 1003 blocks of 512 bytes in
  // 4096-byte sectors give 1003 / 8 = 125.
  return blockSize_ ? blockCount_ / (sectorSize_ / blockSize_) : 0;
}

bool PartitionDevice::GetStartSector(uint64_t* sector) const {
  const uint64_t ratio = sectorSize_ / blockSize_;
  if (startBlock_ % ratio != 0) return false;
  *sector = startBlock_ / ratio;
  return true;
}

bool PartitionDevice::inside(uint64_t sector, uint32_t count) const {
  const uint64_t total = GetTotalSectors();
  // Comparing count with total - sector avoids the wrap that sector + count could have.
  return blockSize_ != 0 && sector <= total && count <= total - sector;
}

uint64_t PartitionDevice::transferred(int64_t bytes) const { return bytes > 0 ? uint64_t(bytes) / sectorSize_ : 0; }

uint64_t PartitionDevice::ReadSector(void* buffer, uint64_t sector, uint32_t count) {
  if (!inside(sector, count)) return 0;
  const uint64_t ratio = sectorSize_ / blockSize_;
  return transferred(disk_->ReadAt(startBlock_ + sector * ratio, buffer, uint64_t{count} * sectorSize_));
}

uint64_t PartitionDevice::WriteSector(const void* buffer, uint64_t sector, uint32_t count) {
  if (!inside(sector, count)) return 0;
  const uint64_t ratio = sectorSize_ / blockSize_;
  return transferred(disk_->WriteAt(startBlock_ + sector * ratio, buffer, uint64_t{count} * sectorSize_));
}
