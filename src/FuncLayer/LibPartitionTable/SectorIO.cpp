/*
 * Wraps DiskDevice transfers so that a short count becomes an IOException, which lets callers go
 * on without checking results. The Sectors pair insists on one fixed sector size, while the Blocks
 * pair works in the device's own size and carries its data in vectors. The write functions do not
 * flush; a caller ends its sequence with FlushOrThrow.
 */
#include "FuncLayer/LibPartitionTable/SectorIO.h"

#include "FuncLayer/DiskParse/CDiskIO.h"
#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/IOException.h"

namespace QMX {
namespace {

// The size every transfer counts in; a device without one fails the transfer.
uint32_t sectorSizeOrThrow(DiskDevice& device, IOError error, const char* where, const std::string& text) {
  const uint32_t size = device.GetSectorSize();
  if (size == 0) throw IOException(error, text, where);
  return size;
}

}  // namespace

void ReadSectorsOrThrow(DiskDevice& device, void* buffer, uint64_t sector, uint32_t count,
                        const char* where, const std::string& text) {
  if (device.GetSectorSize() != DiskDevice::kSectorSize || device.ReadSector(buffer, sector, count) != count)
    throw IOException(IOError::Read, text, where);
}

void WriteSectorsOrThrow(DiskDevice& device, const void* buffer, uint64_t sector, uint32_t count,
                         const char* where, const std::string& text) {
  if (device.GetSectorSize() != DiskDevice::kSectorSize || device.WriteSector(buffer, sector, count) != count)
    throw IOException(IOError::Write, text, where);
}

std::vector<uint8_t> ReadBlocksOrThrow(DiskDevice& device, uint64_t sector, uint32_t count, const char* where,
                                       const std::string& text) {
  const uint32_t size = sectorSizeOrThrow(device, IOError::Read, where, text);
  // Widened to 64 bits first, as a large count times the sector size can exceed 32 bits.
  std::vector<uint8_t> bytes(uint64_t{count} * size);
  // A count of 0 skips the device and returns an empty vector.
  if (count && device.ReadSector(bytes.data(), sector, count) != count) throw IOException(IOError::Read, text, where);
  return bytes;
}

void WriteBlocksOrThrow(DiskDevice& device, std::vector<uint8_t> bytes, uint64_t sector, const char* where,
                        const std::string& text) {
  const uint32_t size = sectorSizeOrThrow(device, IOError::Write, where, text);
  // Rounds up: 600 bytes in 512-byte sectors give 2, and the buffer grows to 1024.
  const uint64_t count = (bytes.size() + size - 1) / size;
  bytes.resize(count * size, 0);
  // The limit is tested before the cast, which would otherwise drop high bits and write only part
  // of the buffer.
  if (count > UINT32_MAX || (count && device.WriteSector(bytes.data(), sector, static_cast<uint32_t>(count)) != count))
    throw IOException(IOError::Write, text, where);
}

void FlushOrThrow(DiskDevice& device, const char* where) {
  CDiskIO* disk = device.GetWriteDev();
  if (!disk) throw IOException(IOError::Write, "the disk is not open for writing", where);
  if (disk->DiskSync() != 0) throw IOException(IOError::Write, disk->WriteErrorText(), where);
}

}  // namespace QMX
