// SmartAnswerReader: turns the SMART tool's JSON answers into the records
// of the health service, judging health and temperature on the way.
//
// Pure functions of the text (one information log line per ATA row is the
// only side effect); any thread. Keys that are missing read as 0, NO or an
// absent text; numbers that do not fit their field are clamped.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "FuncLayer/LibDiskHealth/DiskHealthSmartInfo.h"
#include "FuncLayer/LibDiskHealth/DiskSmartSupportInfo.h"

class SmartAnswerReader {
 public:
  // The answer as a JSON object; nullopt (with the parser's reason) otherwise.
  static std::optional<nlohmann::json> parse(std::string_view text, std::string* error = nullptr);

  // "-i -j": "smart_support" gives the two flags. An NVMe device always
  // keeps its health log, and the tool names no "smart_support" for it: both
  // flags are YES then.
  static DiskSmartSupportInfo readSupport(const nlohmann::json& answer, const std::string& identifier);
  // "-s on -j": YES when "smartctl" says exit status 0, or is not there.
  static bool readEnabled(const nlohmann::json& answer);
  // "-a -j": the summary with its attribute rows. A disk is hot at or above
  // `hotTemperature` degrees Celsius.
  static DiskHealthSmartInfo readSmartInfo(const nlohmann::json& answer, const std::string& identifier,
                                           int32_t hotTemperature = DiskHealthSmartInfo::kDefaultHotTemperature);
  // The interface text of "device"/"protocol" with its version details, or "--".
  static std::string transferMode(const nlohmann::json& answer);
};
