// Whole-sector transfers of the table code: anything short of the full count
// throws IOException with the operation's name and text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DiskDevice;

namespace QMX {

// Into and out of records laid out for 512-byte sectors (MBR, EBR): a device
// that counts in other sectors fails these, before anything moves.
void ReadSectorsOrThrow(DiskDevice& device, void* buffer, uint64_t sector, uint32_t count,
                        const char* where, const std::string& text);
void WriteSectorsOrThrow(DiskDevice& device, const void* buffer, uint64_t sector, uint32_t count,
                         const char* where, const std::string& text);

// `count` sectors of whatever size the device counts in.
std::vector<uint8_t> ReadBlocksOrThrow(DiskDevice& device, uint64_t sector, uint32_t count, const char* where,
                                       const std::string& text);
// Whole sectors: `bytes` is zero-padded up to the next one.
void WriteBlocksOrThrow(DiskDevice& device, std::vector<uint8_t> bytes, uint64_t sector, const char* where,
                        const std::string& text);
// Ends a table write: what was written is flushed to the device; a write the
// device failed, now or at any write before, throws with the system's words.
void FlushOrThrow(DiskDevice& device, const char* where);

}  // namespace QMX
