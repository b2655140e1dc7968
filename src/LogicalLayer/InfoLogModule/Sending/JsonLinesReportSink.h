// JsonLinesReportSink: appends each report as one JSON line to a file
// (created 0600 with its folder when missing). One write per line, so lines
// of several processes do not interleave.
#pragma once

#include <string>

#include "LogicalLayer/InfoLogModule/Sending/UsageReportSink.h"

class JsonLinesReportSink : public UsageReportSink {
 public:
  explicit JsonLinesReportSink(std::string path);
  Result deliver(const UsageReport& report, const std::function<bool()>& proceed) override;
  const std::string& path() const { return path_; }

 private:
  const std::string path_;
};
