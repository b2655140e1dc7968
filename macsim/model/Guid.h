// Guid: the upper-case GUID texts macOS prints for disks, partitions and volumes.
#pragma once

#include <string>
#include <string_view>

namespace macsim::Guid {

// A random (version 4) GUID, "3F2504E0-4F89-41D3-9A0C-0305E82C3301".
std::string random();
// A stable (version 3 shaped) GUID derived from a text: the same input gives
// the same GUID, so a FAT serial number maps to the same volume UUID on every probe.
std::string derived(std::string_view seed);
// "3f2504e0-…" -> "3F2504E0-…"
std::string upper(std::string_view guid);

}  // namespace macsim::Guid
