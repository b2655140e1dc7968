// DiskHealthSmartInfo: the SMART summary of one disk, as DiskHealthCore
// reads it from the SMART tool: health and temperature judgements, counters,
// identity texts and the attribute rows.
//
// A plain value, filled by one thread and then handed on; -1 stands for a
// value that was not read. Sizes are bytes; host command counts are counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskHealth/DiskHealthAttributeThresholdEntry.h"

class DiskHealthSmartInfo {
 public:
  // Temperature in degrees Celsius from which a disk counts as hot.
  static constexpr int32_t kDefaultHotTemperature = 60;
  // Bytes of one NVMe data unit (1000 blocks of 512 bytes).
  static constexpr int64_t kNvmeDataUnitBytes = 512000;

  std::string diskIdentifer;                                   // as the caller passed it, e.g. disk2
  int32_t healthStatus = twkDiskHealthStatusNone;              // a twkDiskHealthStatus
  int32_t healthValue = -1;                                    // NVMe only: spare left after wear, percent
  int32_t tempStatus = twkDiskTemperatureStatusNone;           // a twkDiskTemperatureStatus
  int32_t tempValue = -1;                                      // degrees Celsius
  int64_t powerOnHours = -1;
  int64_t powerOnCount = -1;
  int32_t rotationRate = -1;                                   // never filled
  int64_t totalHostWrite = -1;                                 // NVMe host write commands (a count)
  int64_t totalHostRead = -1;                                  // NVMe host read commands (a count)
  std::optional<std::string> serailNumber = std::string("--");
  std::optional<std::string> transferMode = std::string("--");  // "SATA 3.3 511", "SCSI", "NVMe 4203", ...
  std::optional<std::string> firmwareVersion;
  int32_t availableSpare = -1;                                 // NVMe spare minus percentage used
  int32_t availableSpareShold = 90;                            // NVMe spare threshold, percent
  int32_t lifeUsed = 0;                                        // NVMe percentage used
  int64_t dataUnitsRead = -1;                                  // NVMe, bytes
  int64_t dataUnitsWritten = -1;                               // NVMe, bytes
  int64_t controllerBusyTime = 0;
  int32_t unSafeShutdowns = 0;
  int32_t medialDataIntegrityErrors = 0;
  int32_t errorInfoLogEntries = 0;
  int32_t criticalWarnings = 0;
  std::optional<std::vector<DiskHealthAttributeThresholdEntry>> attributeArray;

  // Replaces attributeArray with the fifteen rows made from the NVMe fields
  // (for answers without an ATA attribute table). `hotTemperature` is the
  // temperature row's threshold.
  void makeDefaultAttributeThreshot(int32_t hotTemperature = kDefaultHotTemperature);
};
