#include "FuncLayer/LibPartitionTable/VolumeSetTypes.h"

#include <algorithm>
#include <array>
#include <string>

#include "FuncLayer/LibPartitionTable/GUID.h"
#include "FuncLayer/LibPartitionTable/GptPartition.h"
#include "FuncLayer/LibPartitionTable/Partition.h"

namespace QMX {

namespace {

constexpr std::array<const char*, 8> kGptVolumeSets = {
    "AF9B60A0-1431-4F62-BC68-3311714A69AD",  // Windows LDM data
    "5808C8AA-7E8F-42E0-85D2-E1E90434CFB3",  // Windows LDM metadata
    "E75CAF8F-F680-4CEE-AFA3-B001E56EFC2D",  // Windows Storage Spaces
    "E6D6D379-F507-44C2-A23C-238F2A3DF928",  // Linux LVM
    "A19D880F-05FC-4D3B-A006-743F0F84911E",  // Linux RAID
    "52414944-0000-11AA-AA11-00306543ECAC",  // Apple RAID
    "52414944-5F4F-11AA-AA11-00306543ECAC",  // Apple RAID, offline
    "516E7CB8-6ECF-11D6-8FF8-00022D09712B",  // FreeBSD Vinum
};

}  // namespace

bool IsVolumeSetMbrType(uint8_t type) {
  return type == 0x42 /* LDM */ || type == 0x8E /* LVM */ || type == 0xFD /* RAID autodetect */;
}

bool IsVolumeSetGptType(const uint8_t* typeGuid) {
  const std::string text = GUID::ToString(typeGuid);
  return std::find(kGptVolumeSets.begin(), kGptVolumeSets.end(), text) != kGptVolumeSets.end();
}

bool HoldsVolumeSet(const Partition& partition) {
  if (const auto* gpt = dynamic_cast<const GptPartition*>(&partition)) return IsVolumeSetGptType(gpt->GetEntry().typeGuid);
  return IsVolumeSetMbrType(static_cast<uint8_t>(partition.GetType()));
}

}  // namespace QMX
