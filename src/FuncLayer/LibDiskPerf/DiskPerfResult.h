// What the speed-test engine hands back: the live values of the running
// step (already formatted), the result of one step, and the outcome of
// saving the report. Plain values, handed over as copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DiskPerfRealTimeReulst {
  int32_t iCurStep = 0;
  std::string strSpeed = "--";  // MB/s (1024 x 1024 bytes), two decimals
  std::string strIops = "--";
  std::string strDelay = "--";  // milliseconds
};

struct DiskPerfResult {
  int64_t iRetCode = 0;  // 0 for a measured step, a negative speed-test code for a failed one
  int32_t iStepType = -1;
  std::optional<std::string> strErrInfo;
  double dSpeed = 0.0;  // MB/s (1024 x 1024 bytes)
  double dIops = 0.0;
  double dDelay = 0.0;  // milliseconds
};

struct DiskPerfReportsSaveResult {
  bool bReuslt = false;
  std::string strReportFilePath;
};
