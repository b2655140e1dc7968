// FioStatusReader: the figures of one JSON status document of the
// benchmark tool, for the direction of a step.
//
// Speed is "bw_bytes" in MB/s of 1024 x 1024 bytes, operations per second
// "iops", and the delay the mean completion latency ("clat_ns" "mean") in
// milliseconds. The last job of "jobs" counts (the runs ask for group
// reporting, so there is one). A missing key reads as 0.
#pragma once

#include <optional>
#include <string_view>

struct FioFigures {
  double speed = 0.0;
  double iops = 0.0;
  double delay = 0.0;

  // A document of a step that has not moved yet.
  bool empty() const;
};

class FioStatusReader {
 public:
  // nullopt when the document is not a JSON object.
  static std::optional<FioFigures> read(std::string_view document, bool write);
};
