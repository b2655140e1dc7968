// SpaceAnalysisInfo: the usage reports of one space-analysis scan (page
// "SpaceAnalyze"), kept beside the scan by SpaceAnalysisManager under the
// scan's task id for the rest of the process.
//
// The interface fills it and sends its reports: the start (keeps disk, volume
// and start time), the result (keeps the end time; "time_used" is end minus
// start) and the location click. Reports leave through TwkInfoLog and return
// at once.
//
// Threads: a plain record; the interface that fills it also serialises its
// calls (start on the main thread, the result later from the scan's progress
// thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SpaceAnalysisInfo {
  std::optional<std::string> disk;    // BSD identifier of the whole disk
  std::optional<std::string> volume;  // the scanned volume
  uint64_t startTime = 0;             // seconds since the Unix epoch
  uint64_t endTime = 0;

  void sendClickStartSpaceAnalyze(const std::string& disk, const std::string& volume, uint64_t tm);
  // `result` true: "success", false: "cancel".
  void sendResultAnalyze(uint64_t capacity, uint64_t used, bool result, const std::string& msg, uint64_t tm);
  void sendClickAccessLocation(const std::string& type);
};
