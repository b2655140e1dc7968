// DiskPerReport: the speed-test report, a one-sheet workbook (.xlsx written
// with libxlsxwriter) with the system, the tested volume, the settings of
// the four steps and their results.
//
// Each text goes into a merged range of one row, the format on the whole
// range. A step without a result shows "- -". The file is
// "<folder>/Tarnwick Speed Test Reports_<yyyyMMddHHmmss>.xlsx"; a missing
// folder is created. Threads: one caller at a time.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "FuncLayer/LibDiskPerf/DiskPerfResult.h"
#include "FuncLayer/LibDiskPerf/DiskPerfTaskParam.h"

class DiskPerReport {
 public:
  static constexpr const char* kSheetTitle = "Tarnwick Speed Test Reports";
  static constexpr const char* kReportedBy = "Tarnwick (https://www.tarnwick.com)";
  using SaveCallback = std::function<void(const DiskPerfReportsSaveResult&)>;
  using Results = std::array<std::optional<DiskPerfResult>, 4>;  // steps 1 to 4

  void InitReportParams(const std::optional<DiskPerfTaskParam>& param, const Results& results);
  // True when the file was written; the callback (when set) hears the
  // outcome and the path either way, except for an absent folder (false,
  // no callback).
  bool SaveReportToFile(const std::optional<std::string>& folder, const SaveCallback& callback);

  // "Version 13.6.1 (Build 22G313) 13.6.1"
  static std::string GetMacOSMainInfo();
  // "2024-05-01 14:03:09 +0200"
  static std::string GetCurrentDateTime();

 private:
  std::optional<DiskPerfTaskParam> curTaskParam;
  Results results_;
  SaveCallback pSaveReportCallBack;
};
