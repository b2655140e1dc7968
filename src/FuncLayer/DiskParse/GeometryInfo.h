// GeometryInfo: the geometry record a CDiskIO caches and hands out by value.
#pragma once

#include <cstdint>

struct GeometryInfo {
  uint32_t u32Cylinders = 0;          // always 0 here
  uint32_t u32TracksPerCylinder = 0;  // heads; 0: not known
  uint32_t u32SectorsPerTrack = 0;    // 0: not known
  uint32_t u32BytesPerSector = 0;     // logical block size; 0: ask the device
  uint64_t u64TotalSectors = 0;       // size in logical blocks; 0: ask the device
};
