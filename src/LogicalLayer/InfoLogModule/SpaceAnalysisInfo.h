// SpaceAnalysisInfo: what the usage report of one space-analysis scan needs,
// kept beside the scan by SpaceAnalysisManager under the scan's task id for
// the rest of the process. The interface fills it; sending the reports
// belongs to the usage-report service.
//
// Threads: a plain record; the interface that fills it also serialises it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SpaceAnalysisInfo {
  std::optional<std::string> disk;    // BSD identifier of the whole disk
  std::optional<std::string> volume;  // the scanned volume
  uint64_t startTime = 0;             // seconds since the Unix epoch
  uint64_t endTime = 0;
};
