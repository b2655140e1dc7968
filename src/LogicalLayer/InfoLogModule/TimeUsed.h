// The "time_used" text of a result report: end minus start in whole seconds.
// An end before the start (a clock set back) reads 0 rather than wrapping.
#pragma once

#include <cstdint>
#include <string>

inline std::string timeUsedText(uint64_t startTime, uint64_t endTime) {
  return std::to_string(endTime >= startTime ? endTime - startTime : 0);
}
