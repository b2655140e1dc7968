#include "FuncLayer/LibPartitionTable/SectorIO.h"

#include "FuncLayer/DiskParse/DiskDevice.h"
#include "FuncLayer/LibPartitionTable/IOException.h"

namespace QMX {

void ReadSectorsOrThrow(DiskDevice& device, void* buffer, uint64_t sector, uint32_t count,
                        const char* where, const std::string& text) {
  if (device.ReadSector(buffer, sector, count) != count) throw IOException(IOError::Read, text, where);
}

void WriteSectorsOrThrow(DiskDevice& device, const void* buffer, uint64_t sector, uint32_t count,
                         const char* where, const std::string& text) {
  if (device.WriteSector(buffer, sector, count) != count) throw IOException(IOError::Write, text, where);
}

}  // namespace QMX
