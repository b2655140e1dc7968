// The judgement values of a SMART summary and one row of its attribute table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum twkDiskHealthStatus : uint32_t {
  twkDiskHealthStatusNone = 0,      // no judgement was made
  twkDiskHealthStatusGood = 1,      // the disk answered and nothing counts against it
  twkDiskHealthStatusBad = 2,       // NVMe media or error-log entries, or an ATA row at or below its threshold
  twkDiskHealthStatusCritical = 3,  // the NVMe critical-warning bits are set
};

enum twkDiskTemperatureStatus : uint32_t {
  twkDiskTemperatureStatusNone = 0,     // no temperature was read
  twkDiskTemperatureStatusNormal = 1,   // below the hot threshold
  twkDiskTemperatureStatusWarning = 2,  // at or above the hot threshold
};

enum twkDiskHealthAttributeST : uint32_t {
  twkDiskHealthAttributeSTNormal = 0,
  twkDiskHealthAttributeSTBad = 1,
  twkDiskHealthAttributeSTWarning = 2,
};

// One row of the attribute table the health page lists. A plain value.
struct DiskHealthAttributeThresholdEntry {
  int32_t stValue = twkDiskHealthAttributeSTNormal;  // a twkDiskHealthAttributeST
  int32_t idValue = 0;                               // attribute number
  std::optional<std::string> strAttribute;           // attribute name
  int32_t current = 0;                               // current (for ATA rows the normalised) value
  int32_t threshold = 0;
};
