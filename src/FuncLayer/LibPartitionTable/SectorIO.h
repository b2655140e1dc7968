// Whole-sector transfers of the table code: anything short of the full count
// throws IOException with the operation's name and text.
#pragma once

#include <cstdint>
#include <string>

class DiskDevice;

namespace QMX {

void ReadSectorsOrThrow(DiskDevice& device, void* buffer, uint64_t sector, uint32_t count,
                        const char* where, const std::string& text);
void WriteSectorsOrThrow(DiskDevice& device, const void* buffer, uint64_t sector, uint32_t count,
                         const char* where, const std::string& text);

}  // namespace QMX
